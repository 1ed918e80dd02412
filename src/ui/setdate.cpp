#include "ui/setdate.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include "ui/ShiftEdit.h"
#include "ui/SpinEdit.h"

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

// Screen readers get the window as a window named by its title (a plain QWidget is
// presented as a mere part of one).
QAccessibleInterface* WindowAccessible(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (className == QLatin1String(TForm1::staticMetaObject.className()) && widget)
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

TForm1::TForm1(behaviour::Environment& environment, QWidget* parent)
    : QWidget(parent), m_behaviour(*this, m_rows, environment),
      m_fontScale(behaviour::FontScalePercent(QApplication::font().pointSizeF()))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&WindowAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ui::ApplicationTitle());
    setWindowIcon(ui::ProgramIcon());
    const auto scale = [this](int pixels) { return scaled(pixels); };
    const behaviour::Size client{scaled(behaviour::kDesignClientSize.width),
                                 scaled(behaviour::kDesignClientSize.height)};
    for (const ControlDesign& design : behaviour::FormDesign()) {
        QWidget* control = createControl(design);
        control->setObjectName(Text(design.name));
        control->setAccessibleName(Text(design.accessibleName));
        control->setGeometry(ToQRect(behaviour::PlaceControl(design, client, scale)));
        m_controls.emplace(design.name, control);
    }
    setTabOrders();
    fitFont();
    wireReactions();
    new ui::KeyPreview(this, m_controls.at("PreviewListView"), m_behaviour);
    setMinimumSize(client.width, client.height);
    resize(client.width, client.height);
}

int TForm1::scaled(int designPixels) const
{
    return behaviour::ScaledPixels(designPixels, m_fontScale);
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
    case ControlKind::DropDown: {
        auto* box = new QComboBox(this);
        for (const std::string& item : design.items)
            box->addItem(Text(item));
        box->setCurrentIndex(0);
        return box;
    }
    case ControlKind::TextField:
        return new ui::ShiftEdit(this);
    }
    return nullptr;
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
    const auto width = [this, &face](int pixels, const std::string& text) {
        face.setPixelSize(scaled(pixels));
        return QFontMetrics(face).horizontalAdvance(Text(text));
    };
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    const int pixels = behaviour::FittingCaptionPixels(
        width, indicator, [this](int designPixels) { return scaled(designPixels); });
    face.setPixelSize(scaled(pixels));
    setFont(face);
}

void TForm1::wireReactions()
{
    // Each control hands its event to the behaviour by its name; the behaviour picks the
    // reaction.
    behaviour::FormBehaviour& b = m_behaviour;
    for (const ControlDesign& design : behaviour::FormDesign()) {
        QWidget* control = m_controls.at(design.name);
        const auto event = [&b, name = design.name] { b.ControlEvent(name); };
        switch (design.kind) {
        case ControlKind::CheckBox:
            connect(static_cast<QCheckBox*>(control), &QCheckBox::toggled, this, event);
            break;
        case ControlKind::SpinEdit:
            connect(static_cast<ui::SpinEdit*>(control), &ui::SpinEdit::changed, this, event);
            break;
        case ControlKind::Button:
            connect(static_cast<QPushButton*>(control), &QPushButton::clicked, this, event);
            break;
        case ControlKind::List:
            connect(static_cast<ui::PreviewListView*>(control),
                    &ui::PreviewListView::listClicked, this, event);
            break;
        case ControlKind::DropDown:
            connect(static_cast<QComboBox*>(control), &QComboBox::currentIndexChanged, this,
                    event);
            break;
        case ControlKind::TextField:
            connect(static_cast<ui::ShiftEdit*>(control), &QLineEdit::textChanged, this, event);
            break;
        case ControlKind::Label:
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
            ->setGeometry(ToQRect(behaviour::PlaceControl(
                design, {width(), height()}, [this](int pixels) { return scaled(pixels); })));
}

QCheckBox* TForm1::checkBox(Component component) const
{
    return control<QCheckBox>(behaviour::ComponentBoxName(component));
}

ui::SpinEdit* TForm1::field(Component component, behaviour::Field which) const
{
    return control<ui::SpinEdit>(behaviour::FieldName(component, which));
}

QCheckBox* TForm1::timeKindBox(behaviour::TimeKind kind) const
{
    return control<QCheckBox>(behaviour::TimeKindBoxName(kind));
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

int TForm1::selectedSource() const
{
    return control<QComboBox>(behaviour::ControlNameOf(ControlRole::BaseDateSource))
        ->currentIndex();
}

std::string TForm1::shiftText() const
{
    return control<ui::ShiftEdit>(behaviour::ControlNameOf(ControlRole::ShiftField))
        ->text()
        .toStdString();
}

void TForm1::setStartEnabled(bool enabled)
{
    m_controls.at("StartButton")->setEnabled(enabled);
}

int TForm1::selectedRow() const
{
    return control<ui::PreviewListView>("PreviewListView")->selectedIndex();
}

void TForm1::selectRow(int row)
{
    control<ui::PreviewListView>("PreviewListView")->selectRow(row);
}

void TForm1::focusPreviewList()
{
    m_controls.at("PreviewListView")->setFocus(Qt::OtherFocusReason);
}

void TForm1::setAutoUpdatingCaption(const std::string& caption)
{
    control<ui::CaptionLabel>("AutoupdatingLabel")->setCaption(Text(caption));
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

void TForm1::showProgress(const std::string& text, size_t, size_t)
{
    if (!m_busy) {
        m_busy = true;
        qApp->installEventFilter(this);
    }
    setWindowTitle(ui::ApplicationTitle() + QStringLiteral(" - ") + Text(text));
    // Paints and the window system's other events; the input that comes meanwhile is
    // dropped by eventFilter, so no second Start waits behind the first.
    QCoreApplication::processEvents();
}

void TForm1::endProgress()
{
    if (m_busy) {
        m_busy = false;
        qApp->removeEventFilter(this);
    }
    setWindowTitle(ui::ApplicationTitle());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!m_busy || !widget || widget->window() != this)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
        return true;
    case QEvent::Close:
        if (watched != this)
            return false;
        event->ignore();
        return true;
    default:
        return false;
    }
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
    emit beeped();
}

std::string TForm1::focusedControl() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return {};
    const std::string name = focus->objectName().toStdString();
    return m_controls.contains(name) ? name : std::string();
}

bool TForm1::isControlEnabled(const std::string& name) const
{
    return m_controls.at(name)->isEnabled();
}

void TForm1::focusControl(const std::string& name)
{
    m_controls.at(name)->setFocus(Qt::ShortcutFocusReason);
}

void TForm1::clickControl(const std::string& name)
{
    control<QAbstractButton>(name)->click();
}

} // namespace kairon
