#include "ui/setdate.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "behaviour/Captions.h"
#include "ui/CaptionLabel.h"
#include "ui/Dialogs.h"
#include "ui/KeyPreview.h"
#include "ui/PreviewListView.h"
#include "ui/PreviewModel.h"
#include "ui/SpinEdit.h"
#include "ui/UndoKey.h"

namespace kairon {
namespace {

using behaviour::ControlDesign;
using behaviour::ControlKind;
using behaviour::ControlRole;

QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const behaviour::Rect& r)
{
    return {r.left, r.top, r.width, r.height};
}

int Unscaled(int designPixels)
{
    return designPixels;
}

} // namespace

TForm1::TForm1(behaviour::Environment& environment, QWidget* parent)
    : QWidget(parent), m_behaviour(*this, m_rows, environment)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ui::ApplicationTitle());
    for (const ControlDesign& design : behaviour::FormDesign()) {
        QWidget* control = createControl(design);
        control->setObjectName(Text(design.name));
        control->setAccessibleName(Text(design.accessibleName));
        control->setGeometry(ToQRect(design.rect));
        m_controls.emplace(design.name, control);
    }
    nameControls();
    setTabOrders();
    fitFont();
    wireReactions();
    new ui::KeyPreview(
        this, PreviewListView, [this](QChar key) { FormKeyPress(key); },
        [this](int key, Qt::KeyboardModifiers shift) { PreviewListViewKeyDown(key, shift); });
    new ui::UndoKey(this, [this] { UndoLastStart(); });
    const QSize design(behaviour::kDesignClientSize.width, behaviour::kDesignClientSize.height);
    setMinimumSize(design);
    resize(design);
}

TForm1::~TForm1()
{
    m_rows.setListener(nullptr);
}

QWidget* TForm1::createControl(const ControlDesign& design)
{
    const QString caption = Text(design.caption);
    switch (design.kind) {
    case ControlKind::Label: {
        QLabel* label = design.role == ControlRole::AutoUpdating
                            ? new ui::CaptionLabel(caption, this)
                            : new QLabel(caption, this);
        const bool right = design.anchor == behaviour::Anchor::RightTop;
        label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        return label;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(caption, this);
        box->setChecked(design.checked);
        if (design.role == ControlRole::TimeKindBox && design.timeKind == behaviour::TimeKind::Creation)
            box->setToolTip(Text(m_behaviour.creationTimeTip()));
        return box;
    }
    case ControlKind::SpinEdit: {
        auto* edit = new ui::SpinEdit(design.minValue, design.maxValue, design.value, this);
        edit->setTabStop(false);
        return edit;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(caption, this);
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::List: {
        auto* list = new ui::PreviewListView(this);
        m_model = new ui::PreviewModel(m_rows, this);
        list->setPreviewModel(m_model);
        return list;
    }
    }
    return nullptr;
}

template <class T> T* TForm1::made(const char* name) const
{
    return static_cast<T*>(m_controls.find(name)->second);
}

void TForm1::nameControls()
{
    StartfromLabel = made<QLabel>("StartfromLabel");
    IncrementbyLabel = made<QLabel>("IncrementbyLabel");
    PreviewLabel = made<QLabel>("PreviewLabel");
    AutoupdatingLabel = made<ui::CaptionLabel>("AutoupdatingLabel");
    YearsCheckBox = made<QCheckBox>("YearsCheckBox");
    MonthsCheckBox = made<QCheckBox>("MonthsCheckBox");
    DaysCheckBox = made<QCheckBox>("DaysCheckBox");
    HoursCheckBox = made<QCheckBox>("HoursCheckBox");
    MinutesCheckBox = made<QCheckBox>("MinutesCheckBox");
    SecondsCheckBox = made<QCheckBox>("SecondsCheckBox");
    YearsStartSpinEdit = made<ui::SpinEdit>("YearsStartSpinEdit");
    YearsIncSpinEdit = made<ui::SpinEdit>("YearsIncSpinEdit");
    MonthsStartSpinEdit = made<ui::SpinEdit>("MonthsStartSpinEdit");
    MonthsIncSpinEdit = made<ui::SpinEdit>("MonthsIncSpinEdit");
    DaysStartSpinEdit = made<ui::SpinEdit>("DaysStartSpinEdit");
    DaysIncSpinEdit = made<ui::SpinEdit>("DaysIncSpinEdit");
    HoursStartSpinEdit = made<ui::SpinEdit>("HoursStartSpinEdit");
    HoursIncSpinEdit = made<ui::SpinEdit>("HoursIncSpinEdit");
    MinutesStartSpinEdit = made<ui::SpinEdit>("MinutesStartSpinEdit");
    MinutesIncSpinEdit = made<ui::SpinEdit>("MinutesIncSpinEdit");
    SecondsStartSpinEdit = made<ui::SpinEdit>("SecondsStartSpinEdit");
    SecondsIncSpinEdit = made<ui::SpinEdit>("SecondsIncSpinEdit");
    StartButton = made<QPushButton>("StartButton");
    Close = made<QPushButton>("Close");
    PreviewListView = made<ui::PreviewListView>("PreviewListView");
    cbCreation = made<QCheckBox>("cbCreation");
    cbLastWrite = made<QCheckBox>("cbLastWrite");
    cbLastAccess = made<QCheckBox>("cbLastAccess");
}

void TForm1::setTabOrders()
{
    QWidget* previous = nullptr;
    for (const ControlDesign& design : behaviour::FormDesign()) {
        QWidget* control = m_controls.at(design.name);
        if (!design.focusControl.empty())
            static_cast<QLabel*>(control)->setBuddy(m_controls.at(design.focusControl));
        if (design.tabPosition < 0)
            continue;
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
}

void TForm1::fitFont()
{
    // The design suits an Arial-like face; the behaviour picks its size.
    QFont face(QStringLiteral("Liberation Sans"));
    const auto width = [&face](int pixels, const std::string& text) {
        face.setPixelSize(pixels);
        return QFontMetrics(face).horizontalAdvance(Text(text));
    };
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    face.setPixelSize(behaviour::FittingCaptionPixels(width, indicator, &Unscaled));
    setFont(face);
}

void TForm1::wireReactions()
{
    behaviour::FormBehaviour& b = m_behaviour;
    for (const ControlDesign& design : behaviour::FormDesign()) {
        QWidget* control = m_controls.at(design.name);
        const Component c = design.component;
        switch (design.role) {
        case ControlRole::ComponentBox:
            connect(static_cast<QCheckBox*>(control), &QCheckBox::toggled, this,
                    [&b, c] { b.ComponentCheckBoxClick(c); });
            break;
        case ControlRole::ComponentField:
            if (design.field == behaviour::Field::Start)
                connect(static_cast<ui::SpinEdit*>(control), &ui::SpinEdit::changed, this,
                        [&b, c] { b.StartSpinEditChange(c); });
            else
                connect(static_cast<ui::SpinEdit*>(control), &ui::SpinEdit::changed, this,
                        [&b, c] { b.IncSpinEditChange(c); });
            break;
        case ControlRole::TimeKindBox:
            connect(static_cast<QCheckBox*>(control), &QCheckBox::toggled, this,
                    [&b] { b.cbLastWriteClick(); });
            break;
        case ControlRole::StartButton:
            connect(StartButton, &QPushButton::clicked, this, [&b] { b.StartButtonClick(); });
            break;
        case ControlRole::CloseButton:
            connect(Close, &QPushButton::clicked, this, [&b] { b.CloseClick(); });
            break;
        case ControlRole::PreviewList:
            connect(PreviewListView, &ui::PreviewListView::listClicked, this,
                    [&b] { b.PreviewListViewClick(); });
            break;
        case ControlRole::Caption:
        case ControlRole::AutoUpdating:
            break;
        }
    }
}

behaviour::Size TForm1::desktopSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->virtualSize() : QSize();
    return {size.width(), size.height()};
}

behaviour::Rect TForm1::workArea() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(pos(), size());
    return {area.x(), area.y(), area.width(), area.height()};
}

behaviour::Size TForm1::windowSize() const
{
    return {width(), height()};
}

behaviour::Size TForm1::minimumWindowSize() const
{
    return {minimumWidth(), minimumHeight()};
}

void TForm1::resizeWindow(behaviour::Size size)
{
    resize(size.width, size.height);
}

void TForm1::showAt(behaviour::Point topLeft)
{
    move(topLeft.x, topLeft.y);
    // Only from now on does ending the program close the window.
    m_shown = true;
    show();
}

void TForm1::runMessageLoop()
{
    QApplication::exec();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (const ControlDesign& design : behaviour::FormDesign())
        m_controls.at(design.name)
            ->setGeometry(ToQRect(behaviour::PlaceControl(design, {width(), height()}, &Unscaled)));
}

QCheckBox* TForm1::checkBox(Component component) const
{
    QCheckBox* const boxes[] = {YearsCheckBox, MonthsCheckBox,  DaysCheckBox,
                                HoursCheckBox, MinutesCheckBox, SecondsCheckBox};
    return boxes[static_cast<size_t>(component)];
}

ui::SpinEdit* TForm1::field(Component component, behaviour::Field which) const
{
    ui::SpinEdit* const starts[] = {YearsStartSpinEdit, MonthsStartSpinEdit,
                                    DaysStartSpinEdit,  HoursStartSpinEdit,
                                    MinutesStartSpinEdit, SecondsStartSpinEdit};
    ui::SpinEdit* const increments[] = {YearsIncSpinEdit,  MonthsIncSpinEdit,
                                        DaysIncSpinEdit,   HoursIncSpinEdit,
                                        MinutesIncSpinEdit, SecondsIncSpinEdit};
    const size_t i = static_cast<size_t>(component);
    return which == behaviour::Field::Start ? starts[i] : increments[i];
}

QCheckBox* TForm1::timeKindBox(behaviour::TimeKind kind) const
{
    return findChild<QCheckBox*>(QString::fromUtf8(filetimes::RowOf(kind).boxName));
}

void TForm1::UndoLastStart()
{
    if (!m_behaviour.UndoLastStart())
        emit nothingToTakeBack();
}

void TForm1::PreviewListViewKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const int virtualKey = key == Qt::Key_Up     ? behaviour::kVirtualKeyUp
                           : key == Qt::Key_Down ? behaviour::kVirtualKeyDown
                                                 : 0;
    m_behaviour.PreviewListViewKeyDown(virtualKey, shift.testFlag(Qt::ControlModifier));
}

void TForm1::FormKeyPress(QChar key)
{
    m_behaviour.FormKeyPress(key.unicode());
}

bool TForm1::isChecked(Component component) const
{
    return checkBox(component)->isChecked();
}

void TForm1::setChecked(Component component, bool checked)
{
    checkBox(component)->setChecked(checked);
}

std::string TForm1::fieldText(Component component, behaviour::Field which) const
{
    return field(component, which)->text().toStdString();
}

void TForm1::setFieldText(Component component, behaviour::Field which, const std::string& text)
{
    field(component, which)->showText(Text(text));
}

void TForm1::setTabStop(Component component, behaviour::Field which, bool tabStop)
{
    field(component, which)->setTabStop(tabStop);
}

void TForm1::focusField(Component component, behaviour::Field which)
{
    field(component, which)->setFocus(Qt::OtherFocusReason);
}

bool TForm1::isTimeKindChecked(behaviour::TimeKind kind) const
{
    return timeKindBox(kind)->isChecked();
}

void TForm1::setStartEnabled(bool enabled)
{
    StartButton->setEnabled(enabled);
}

int TForm1::selectedRow() const
{
    return PreviewListView->selectedIndex();
}

void TForm1::selectRow(int row)
{
    PreviewListView->selectRow(row);
}

void TForm1::focusPreviewList()
{
    PreviewListView->setFocus(Qt::OtherFocusReason);
}

void TForm1::setAutoUpdatingCaption(const std::string& caption)
{
    AutoupdatingLabel->setCaption(Text(caption));
}

void TForm1::showMessage(const std::string& text)
{
    ui::ShowMessage(Text(text));
}

bool TForm1::showFailure(const std::string& text)
{
    return ui::ShowFailure(Text(text));
}

void TForm1::showErrorBox(const std::string& text)
{
    ui::ShowMessage(Text(text), ui::MessageIcon::Error);
}

void TForm1::endProgram()
{
    m_terminated = true;
    if (m_shown)
        close();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TForm1::beep()
{
    QApplication::beep();
}

} // namespace kairon
