#include "setdate.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <utility>

#include "core/FormatSettings.h"
#include "filetimes/FileTimes.h"
#include "ui/CaptionLabel.h"
#include "ui/Dialogs.h"
#include "ui/KeyPreview.h"
#include "ui/PreviewListView.h"
#include "ui/PreviewModel.h"
#include "ui/SpinEdit.h"
#include "ui/UndoKey.h"

namespace kairon {
namespace {

constexpr QSize kDesignClientSize(665, 301);
constexpr int kComponentPitch = 26;

QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(ui::PlainCaption(QString::fromUtf8(caption)));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const char* caption, QRect geometry)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    box->setAccessibleName(ui::PlainCaption(QString::fromUtf8(caption)));
    box->setGeometry(geometry);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(ui::PlainCaption(QString::fromUtf8(caption)));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

ui::SpinEdit* MakeSpinEdit(QWidget* parent, const QString& name, const QString& accessibleName,
                           int32_t minValue, int32_t maxValue, int32_t value, QRect geometry)
{
    auto* edit = new ui::SpinEdit(minValue, maxValue, value, parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessibleName);
    edit->setGeometry(geometry);
    edit->setTabStop(false);
    return edit;
}

} // namespace

QSize InitialWindowSize(QSize desktop, QSize design)
{
    // MulDiv rounds halves away from zero.
    const auto percent = [](int value, int share) {
        return static_cast<int>((int64_t{value} * share + (value >= 0 ? 50 : -50)) / 100);
    };
    return {std::max(design.width(), percent(desktop.width(), 70)),
            std::max(design.height(), percent(desktop.height(), 60))};
}

TForm1::TForm1(StartupArguments startup, QWidget* parent)
    : QWidget(parent), m_startup(std::move(startup)),
      m_behaviour(*this, m_rows, ProgramFormatSettings(filetimes::RegionalFormatSettings()))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ui::kApplicationTitle);
    createControls();
    wireReactions();
    new ui::KeyPreview(
        this, PreviewListView, [this](QChar key) { FormKeyPress(key); },
        [this](int key, Qt::KeyboardModifiers shift) { PreviewListViewKeyDown(key, shift); });
    new ui::UndoKey(this, [this] { UndoLastStart(); });
    FormCreate();
}

TForm1::~TForm1()
{
    m_rows.setListener(nullptr);
}

void TForm1::createControls()
{
    StartfromLabel = MakeLabel(this, "StartfromLabel", "Start from:", {80, 2, 65, 13});
    IncrementbyLabel = MakeLabel(this, "IncrementbyLabel", "Increment by:", {151, 2, 66, 13});
    PreviewLabel = MakeLabel(this, "PreviewLabel", "Previe&w:", {223, 2, 46, 13});
    AutoupdatingLabel = new ui::CaptionLabel(QString::fromUtf8(behaviour::kAutoUpdatingOn), this);
    AutoupdatingLabel->setObjectName(QStringLiteral("AutoupdatingLabel"));
    AutoupdatingLabel->setGeometry(552, 2, 92, 13);
    AutoupdatingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ui::SpinEdit** starts[] = {&YearsStartSpinEdit, &MonthsStartSpinEdit,  &DaysStartSpinEdit,
                               &HoursStartSpinEdit, &MinutesStartSpinEdit, &SecondsStartSpinEdit};
    ui::SpinEdit** incs[] = {&YearsIncSpinEdit, &MonthsIncSpinEdit,  &DaysIncSpinEdit,
                             &HoursIncSpinEdit, &MinutesIncSpinEdit, &SecondsIncSpinEdit};
    QCheckBox** boxes[] = {&YearsCheckBox, &MonthsCheckBox,  &DaysCheckBox,
                           &HoursCheckBox, &MinutesCheckBox, &SecondsCheckBox};
    for (size_t i = 0; i < kComponents.size(); ++i) {
        const behaviour::ComponentDesign& d = behaviour::DesignOf(kComponents[i]);
        const behaviour::ComponentRange& r = behaviour::RangeOf(kComponents[i]);
        const QString name = QString::fromLatin1(d.name);
        const int top = 15 + kComponentPitch * static_cast<int>(i);
        *boxes[i] = MakeCheckBox(this, name + "CheckBox", d.caption, {8, top, 66, 21});
        *starts[i] = MakeSpinEdit(this, name + "StartSpinEdit", name + " start", r.startMin,
                                  r.startMax, r.startValue, {80, top, 65, 22});
        *incs[i] = MakeSpinEdit(this, name + "IncSpinEdit", name + " increment", r.incMin, r.incMax,
                                1, {151, top, 66, 22});
        m_components[i] = {*boxes[i], *starts[i], *incs[i]};
    }

    StartButton = MakeButton(this, "StartButton", "St&art", {7, 262, 104, 32});
    Close = MakeButton(this, "Close", "Clos&e", {115, 262, 104, 32});

    PreviewListView = new ui::PreviewListView(this);
    PreviewListView->setObjectName(QStringLiteral("PreviewListView"));
    PreviewListView->setAccessibleName(QStringLiteral("Preview"));
    PreviewListView->setGeometry(223, 15, 435, 279);
    m_model = new ui::PreviewModel(m_rows, this);
    PreviewListView->setPreviewModel(m_model);
    PreviewLabel->setBuddy(PreviewListView);

    cbCreation = MakeCheckBox(this, "cbCreation", "Creation Date/Time", {8, 177, 153, 17});
    cbLastWrite = MakeCheckBox(this, "cbLastWrite", "Last Write Date/Time", {8, 200, 153, 17});
    cbLastAccess = MakeCheckBox(this, "cbLastAccess", "Last Access Date/Time", {8, 224, 153, 17});
    cbLastWrite->setChecked(true);
    if (filetimes::CreationTimeLimited())
        cbCreation->setToolTip(QStringLiteral(
            "On this system a file's creation time can be set only on file systems that "
            "keep one for Windows (NTFS volumes, Windows shares); elsewhere Start reports "
            "\"Error setting time of\" and leaves the file's times unchanged."));

    QWidget* tabOrder[] = {
        YearsCheckBox,        MonthsCheckBox,     DaysCheckBox,         HoursCheckBox,
        MinutesCheckBox,      SecondsCheckBox,    YearsStartSpinEdit,   YearsIncSpinEdit,
        MonthsStartSpinEdit,  MonthsIncSpinEdit,  DaysStartSpinEdit,    DaysIncSpinEdit,
        HoursStartSpinEdit,   HoursIncSpinEdit,   MinutesStartSpinEdit, MinutesIncSpinEdit,
        SecondsStartSpinEdit, SecondsIncSpinEdit, StartButton,          Close,
        PreviewListView,      cbCreation,         cbLastWrite,          cbLastAccess};
    for (size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    fitFont();
}

void TForm1::fitFont()
{
    // The design sizes suit an Arial-like face at 11 pixels; a wider face gets smaller.
    QFont base(QStringLiteral("Liberation Sans"));
    base.setPixelSize(11);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    std::vector<std::pair<QString, int>> captions;
    for (QLabel* label : {StartfromLabel, IncrementbyLabel, PreviewLabel})
        captions.emplace_back(label->text(), label->width());
    captions.emplace_back(QString::fromUtf8(behaviour::kAutoUpdatingOff),
                          AutoupdatingLabel->width());
    for (QCheckBox* box : findChildren<QCheckBox*>())
        captions.emplace_back(box->text(), box->width() - indicator);
    setFont(ui::FittingFont(base, captions));
}

void TForm1::wireReactions()
{
    using Reaction = void (TForm1::*)();
    const Reaction boxClicks[] = {&TForm1::YearsCheckBoxClick,   &TForm1::MonthsCheckBoxClick,
                                  &TForm1::DaysCheckBoxClick,    &TForm1::HoursCheckBoxClick,
                                  &TForm1::MinutesCheckBoxClick, &TForm1::SecondsCheckBoxClick};
    const Reaction startChanges[] = {
        &TForm1::YearsStartSpinEditChange,   &TForm1::MonthsStartSpinEditChange,
        &TForm1::DaysStartSpinEditChange,    &TForm1::HoursStartSpinEditChange,
        &TForm1::MinutesStartSpinEditChange, &TForm1::SecondsStartSpinEditChange};
    const Reaction incChanges[] = {
        &TForm1::YearsIncSpinEditChange,   &TForm1::MonthsIncSpinEditChange,
        &TForm1::DaysIncSpinEditChange,    &TForm1::HoursIncSpinEditChange,
        &TForm1::MinutesIncSpinEditChange, &TForm1::SecondsIncSpinEditChange};
    for (size_t i = 0; i < 6; ++i) {
        connect(m_components[i].checkBox, &QCheckBox::toggled, this, boxClicks[i]);
        connect(m_components[i].start, &ui::SpinEdit::changed, this, startChanges[i]);
        connect(m_components[i].increment, &ui::SpinEdit::changed, this, incChanges[i]);
    }
    for (QCheckBox* box : {cbCreation, cbLastWrite, cbLastAccess})
        connect(box, &QCheckBox::toggled, this, &TForm1::cbLastWriteClick);
    connect(StartButton, &QPushButton::clicked, this, &TForm1::StartButtonClick);
    connect(Close, &QPushButton::clicked, this, &TForm1::CloseClick);
    connect(PreviewListView, &ui::PreviewListView::listClicked, this,
            &TForm1::PreviewListViewClick);
}

void TForm1::FormCreate()
{
    setMinimumSize(kDesignClientSize);
    resize(kDesignClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(InitialWindowSize(screen->virtualSize(), minimumSize()));
    if (!m_behaviour.CheckCommandLine(m_startup.arguments))
        endProgram();
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!m_shown)
        FormShow();
    QWidget::showEvent(event);
}

void TForm1::FormShow()
{
    if (m_shown || m_terminated)
        return;
    m_behaviour.FormShow(m_startup.arguments, m_startup.programPath);
    // Only from now on does ending the program close the window: it may be inside its show.
    m_shown = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Anchors: the list follows all four edges, the label the right edge, the buttons the
    // bottom edge, each keeping its design distance.
    const int right = width() - kDesignClientSize.width();
    const int bottom = height() - kDesignClientSize.height();
    PreviewListView->setGeometry(223, 15, 435 + right, 279 + bottom);
    AutoupdatingLabel->move(552 + right, 2);
    StartButton->move(7, 262 + bottom);
    Close->move(115, 262 + bottom);
}

const TForm1::ComponentControls& TForm1::controls(Component component) const
{
    return m_components[static_cast<size_t>(component)];
}

ui::SpinEdit* TForm1::field(Component component, behaviour::Field which) const
{
    const ComponentControls& c = controls(component);
    return which == behaviour::Field::Start ? c.start : c.increment;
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
    return controls(component).checkBox->isChecked();
}

void TForm1::setChecked(Component component, bool checked)
{
    controls(component).checkBox->setChecked(checked);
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
    switch (kind) {
    case behaviour::TimeKind::Creation:
        return cbCreation->isChecked();
    case behaviour::TimeKind::LastWrite:
        return cbLastWrite->isChecked();
    case behaviour::TimeKind::LastAccess:
        return cbLastAccess->isChecked();
    }
    return false;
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
