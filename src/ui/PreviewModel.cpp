#include "ui/PreviewModel.h"

#include <QFontMetrics>
#include <algorithm>

namespace kairon::ui {
namespace {

const char* const kHeaders[] = {"Filename", "Old date", "New date"};

// Date texts differ only in their digits from row to row; digits share one width in the
// fonts in use, so a text's shape (its digits replaced by 0) decides its width.
std::string Shape(const std::string& text)
{
    std::string shape = text;
    for (char& c : shape)
        if (c >= '0' && c <= '9')
            c = '0';
    return shape;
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
    case 0: return DisplayName(row.fileName);
    case 1: return QString::fromUtf8(row.oldDate);
    case 2: return QString::fromUtf8(row.newDate);
    default: return {};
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
    measureDates();
}

void PreviewModel::rowsReset()
{
    beginResetModel();
    endResetModel();
    measureNames();
    measureDates();
    emit batchEnded();
}

void PreviewModel::rowsChanged(int firstRow, int lastRow)
{
    emit dataChanged(index(firstRow, 0), index(lastRow, 2));
    measureDates();
    emit batchEnded();
}

void PreviewModel::measureNames()
{
    // Measuring every name of a long list is slow; the widest name is among the longest.
    size_t longest = 0;
    for (int i = 0; i < m_rows.count(); ++i)
        longest = std::max(longest, m_rows.fileName(i).size());
    const QFontMetrics metrics(m_font);
    int widest = 0;
    for (int i = 0; i < m_rows.count(); ++i)
        if (m_rows.fileName(i).size() * 4 >= longest * 3)
            widest = std::max(widest, metrics.horizontalAdvance(DisplayName(m_rows.fileName(i))));
    m_widths[0] = widest;
}

void PreviewModel::measureDates()
{
    int oldWidest = 0;
    int newWidest = 0;
    for (int i = 0; i < m_rows.count(); ++i) {
        oldWidest = std::max(oldWidest, textWidth(m_rows[i].oldDate));
        newWidest = std::max(newWidest, textWidth(m_rows[i].newDate));
    }
    m_widths[1] = oldWidest;
    m_widths[2] = newWidest;
}

int PreviewModel::textWidth(const std::string& text)
{
    std::string shape = Shape(text);
    auto found = m_dateShapeWidths.find(shape);
    if (found != m_dateShapeWidths.end())
        return found->second;
    const int width = QFontMetrics(m_font).horizontalAdvance(QString::fromUtf8(text));
    m_dateShapeWidths.emplace(std::move(shape), width);
    return width;
}

} // namespace kairon::ui
