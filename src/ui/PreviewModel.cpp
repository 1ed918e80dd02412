#include "ui/PreviewModel.h"

#include <QFontMetrics>
#include <algorithm>

namespace kairon::ui {
namespace {

const char* const kHeaders[] = {"Filename", "Old date", "New date"};

// The widest name is looked for among at most this many of the longest names.
constexpr size_t kNamesMeasured = 256;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Date texts differ only in their digits from row to row; digits share one width in the
// fonts in use, so a text's shape (its digits replaced by 0) decides its width.
std::string Shape(const std::string& text)
{
    std::string shape = text;
    for (char& c : shape)
        if (IsDigit(c))
            c = '0';
    return shape;
}

// True when text has the shape, compared without making the text's shape.
bool HasShape(const std::string& text, const std::string& shape)
{
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != shape[i] && !(IsDigit(text[i]) && shape[i] == '0'))
            return false;
    return true;
}

// The rows whose names are measured: those at least 3/4 as long as the longest, and of
// them only the longest few, since measuring every name of a long list is slow.
std::vector<int> NamesToMeasure(const PreviewRows& rows)
{
    size_t longest = 0;
    for (int i = 0; i < rows.count(); ++i)
        longest = std::max(longest, rows.fileName(i).size());
    std::vector<int> chosen;
    for (int i = 0; i < rows.count(); ++i)
        if (rows.fileName(i).size() * 4 >= longest * 3)
            chosen.push_back(i);
    if (chosen.size() > kNamesMeasured) {
        const auto longer = [&rows](int a, int b) {
            return rows.fileName(a).size() > rows.fileName(b).size();
        };
        std::nth_element(chosen.begin(), chosen.begin() + kNamesMeasured, chosen.end(), longer);
        chosen.resize(kNamesMeasured);
    }
    return chosen;
}

} // namespace

QString DisplayName(const std::string& name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

PreviewModel::PreviewModel(PreviewRows& rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows)
{
    m_rows.setListener(this);
}

PreviewModel::~PreviewModel()
{
    m_rows.setListener(nullptr);
}

int PreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.count();
}

int PreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.count())
        return {};
    const PreviewRow& row = m_rows[index.row()];
    switch (index.column()) {
    case 0:
        return DisplayName(row.fileName);
    case 1:
        return QString::fromUtf8(row.oldDate);
    case 2:
        return QString::fromUtf8(row.newDate);
    default:
        return {};
    }
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
        return QString::fromLatin1(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void PreviewModel::setFont(const QFont& font)
{
    m_font = font;
    m_dateShapeWidths.clear();
    measureNames();
    measureDates(true, true);
}

void PreviewModel::rowsReset()
{
    beginResetModel();
    endResetModel();
    measureNames();
    measureDates(true, true);
    emit batchEnded();
}

void PreviewModel::rowsChanged(int firstRow, int lastRow)
{
    emit dataChanged(index(firstRow, 0), index(lastRow, 2));
    // A column no text of which changed keeps its width.
    const unsigned columns = m_rows.announcedColumns();
    measureDates(columns & PreviewRows::kOldDateColumn, columns & PreviewRows::kNewDateColumn);
    emit batchEnded();
}

void PreviewModel::measureNames()
{
    const QFontMetrics metrics(m_font);
    int widest = 0;
    for (int i : NamesToMeasure(m_rows))
        widest = std::max(widest, metrics.horizontalAdvance(DisplayName(m_rows.fileName(i))));
    m_widths[0] = widest;
}

void PreviewModel::measureDates(bool oldDates, bool newDates)
{
    int oldWidest = 0;
    int newWidest = 0;
    for (int i = 0; i < m_rows.count(); ++i) {
        if (oldDates)
            oldWidest = std::max(oldWidest, textWidth(m_rows[i].oldDate));
        if (newDates)
            newWidest = std::max(newWidest, textWidth(m_rows[i].newDate));
    }
    if (oldDates)
        m_widths[1] = oldWidest;
    if (newDates)
        m_widths[2] = newWidest;
}

int PreviewModel::textWidth(const std::string& text)
{
    // Few shapes occur, and the one found last is nearly always the next one's too.
    for (auto it = m_dateShapeWidths.rbegin(); it != m_dateShapeWidths.rend(); ++it) {
        if (!HasShape(text, it->shape))
            continue;
        if (it != m_dateShapeWidths.rbegin())
            std::iter_swap(it, m_dateShapeWidths.rbegin());
        return m_dateShapeWidths.back().width;
    }
    const int width = QFontMetrics(m_font).horizontalAdvance(QString::fromUtf8(text));
    m_dateShapeWidths.push_back({Shape(text), width});
    return width;
}

} // namespace kairon::ui
