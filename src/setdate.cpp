#include "setdate.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <utility>

#include "core/FileList.h"
#include "core/ListFile.h"
#include "core/NameLength.h"
#include "filetimes/FileDates.h"
#include "filetimes/FileTimes.h"
#include "filetimes/TakeBack.h"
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

const char* const kListFileHint =
    " Make sure you have specified %UL in the Parameters: field of Kairon in the Button Bar or "
    "the Start Menu. Exiting.";
const char* const kAutoUpdatingOn = "Auto &updating: ON";
const char* const kAutoUpdatingOff = "Auto &updating: OFF";

struct ComponentDesign {
    const char* name;
    const char* caption;
    int32_t startMin, startMax, startValue;
    int32_t incMin, incMax;
};

const ComponentDesign kComponentDesigns[] = {
    {"Years", "&Years:", 1980, 2100, 2003, -119, 119},
    {"Months", "M&onths:", 1, 12, 1, -11, 12},
    {"Days", "&Days:", 1, 31, 1, -30, 31},
    {"Hours", "&Hours:", 0, 23, 0, -23, 23},
    {"Minutes", "&Minutes:", 0, 59, 0, -59, 59},
    {"Seconds", "&Seconds:", 0, 59, 0, -59, 59},
};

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
    : QWidget(parent), m_startup(std::move(startup))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ui::kApplicationTitle);
    createControls();
    wireReactions();
    new ui::KeyPreview(
        this, PreviewListView, [this](QChar key) { FormKeyPress(key); },
        [this](int key, Qt::KeyboardModifiers shift) { PreviewListViewKeyDown(key, shift); });
    new ui::UndoKey(this, [this] { UndoLastStart(); });
    react([this] { FormCreate(); });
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
    AutoupdatingLabel = new ui::CaptionLabel(QString::fromUtf8(kAutoUpdatingOn), this);
    AutoupdatingLabel->setObjectName(QStringLiteral("AutoupdatingLabel"));
    AutoupdatingLabel->setGeometry(552, 2, 92, 13);
    AutoupdatingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ui::SpinEdit** starts[] = {&YearsStartSpinEdit, &MonthsStartSpinEdit,  &DaysStartSpinEdit,
                               &HoursStartSpinEdit, &MinutesStartSpinEdit, &SecondsStartSpinEdit};
    ui::SpinEdit** incs[] = {&YearsIncSpinEdit, &MonthsIncSpinEdit,  &DaysIncSpinEdit,
                             &HoursIncSpinEdit, &MinutesIncSpinEdit, &SecondsIncSpinEdit};
    QCheckBox** boxes[] = {&YearsCheckBox, &MonthsCheckBox,  &DaysCheckBox,
                           &HoursCheckBox, &MinutesCheckBox, &SecondsCheckBox};
    for (size_t i = 0; i < 6; ++i) {
        const ComponentDesign& d = kComponentDesigns[i];
        const QString name = QString::fromLatin1(d.name);
        const int top = 15 + kComponentPitch * static_cast<int>(i);
        *boxes[i] = MakeCheckBox(this, name + "CheckBox", d.caption, {8, top, 66, 21});
        *starts[i] = MakeSpinEdit(this, name + "StartSpinEdit", name + " start", d.startMin,
                                  d.startMax, d.startValue, {80, top, 65, 22});
        *incs[i] = MakeSpinEdit(this, name + "IncSpinEdit", name + " increment", d.incMin, d.incMax,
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
    captions.emplace_back(QString::fromUtf8(kAutoUpdatingOff), AutoupdatingLabel->width());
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
    m_format = ProgramFormatSettings(filetimes::RegionalFormatSettings());

    setMinimumSize(kDesignClientSize);
    resize(kDesignClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(InitialWindowSize(screen->virtualSize(), minimumSize()));

    const auto& arguments = m_startup.arguments;
    if (arguments.empty()) {
        ui::ShowMessage(QStringLiteral("List file not specified.") + kListFileHint);
        terminate();
    } else if (!filetimes::FileExists(arguments[0])) {
        ui::ShowMessage(QStringLiteral("List file \"") +
                        Text(ShownName(arguments[0], filetimes::kPathStyle)) +
                        QStringLiteral("\" not found.") + kListFileHint);
        terminate();
    }
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!m_shown)
        FormShow();
    QWidget::showEvent(event);
}

void TForm1::FormShow()
{
    if (std::exchange(m_shown, true) || m_terminated)
        return;
    react([this] { fillPreviewRows(buildFileList()); });
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

FileListBuild TForm1::buildFileList() const
{
    const std::string& listFile = m_startup.arguments.at(0);
    std::string error;
    const auto bytes = filetimes::ReadListFile(listFile, &error);
    if (!bytes)
        throw std::runtime_error(error);
    const bool hasPreselect = m_startup.arguments.size() >= 2;
    return BuildFileList(DecodeListFile(*bytes, &filetimes::SystemCodePageText),
                         m_startup.programPath, hasPreselect,
                         hasPreselect ? m_startup.arguments[1] : std::string(),
                         &filetimes::CurrentDirectory, filetimes::kPathStyle);
}

void TForm1::fillPreviewRows(const FileListBuild& fileList)
{
    const auto report = [this](const std::string& text) { showBox(Text(text)); };
    filetimes::FilledRows filled =
        filetimes::FillPreviewRows(fileList.entries, fileList.preselectIndex, m_format, report);
    m_rows.assign(std::move(filled.rows));
    if (m_rows.count() == 0) {
        ui::ShowMessage(QStringLiteral("No file could be added. Exiting."));
        terminate();
        return;
    }
    PreviewListView->selectRow(filled.selectedRow);
    if (!anyComponentChecked() && PreviewListView->selectedIndex() >= 0)
        LoadStartValues();
    ProcessRandom().seed(filetimes::ClockSeed());
}

void TForm1::terminate()
{
    m_terminated = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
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

ComponentSetting TForm1::setting(Component component) const
{
    const ComponentControls& c = controls(component);
    return {c.checkBox->isChecked(), c.start->value(), c.increment->value()};
}

const TForm1::ComponentControls& TForm1::controls(Component component) const
{
    return m_components[static_cast<size_t>(component)];
}

bool TForm1::anyComponentChecked() const
{
    for (const ComponentControls& c : m_components)
        if (c.checkBox->isChecked())
            return true;
    return false;
}

void TForm1::react(const std::function<void()>& reaction)
{
    if (m_boxesOpen > 0)
        return;
    ++m_reactionDepth;
    try {
        reaction();
    } catch (const std::exception&) {
        if (!m_nestedError)
            m_nestedError = std::current_exception();
    }
    if (--m_reactionDepth > 0 || !m_nestedError)
        return;
    try {
        std::rethrow_exception(std::exchange(m_nestedError, nullptr));
    } catch (const std::exception& error) {
        ++m_boxesOpen;
        ui::ShowErrorBox(QString::fromUtf8(error.what()));
        --m_boxesOpen;
    }
}

void TForm1::showBox(const QString& text)
{
    ++m_boxesOpen;
    ui::ShowMessage(text);
    --m_boxesOpen;
}

void TForm1::rethrowNested()
{
    if (m_nestedError)
        std::rethrow_exception(std::exchange(m_nestedError, nullptr));
}

void TForm1::componentCheckBoxClick(Component component)
{
    react([this, component] {
        const ComponentControls& c = controls(component);
        const bool checked = c.checkBox->isChecked();
        c.start->setTabStop(checked);
        c.increment->setTabStop(checked);
        if (checked)
            c.start->setFocus(Qt::OtherFocusReason);
        rethrowNested();
        RecomputePreview();
    });
}

void TForm1::startSpinEditChange(Component component)
{
    react([this, component] {
        if (controls(component).checkBox->isChecked())
            RecomputePreview();
    });
}

void TForm1::incSpinEditChange(Component component)
{
    react([this, component] {
        controls(component).checkBox->setChecked(true);
        rethrowNested();
        RecomputePreview();
    });
}

void TForm1::YearsCheckBoxClick()
{
    componentCheckBoxClick(Component::Years);
}
void TForm1::MonthsCheckBoxClick()
{
    componentCheckBoxClick(Component::Months);
}
void TForm1::DaysCheckBoxClick()
{
    componentCheckBoxClick(Component::Days);
}
void TForm1::HoursCheckBoxClick()
{
    componentCheckBoxClick(Component::Hours);
}
void TForm1::MinutesCheckBoxClick()
{
    componentCheckBoxClick(Component::Minutes);
}
void TForm1::SecondsCheckBoxClick()
{
    componentCheckBoxClick(Component::Seconds);
}

void TForm1::YearsStartSpinEditChange()
{
    startSpinEditChange(Component::Years);
}
void TForm1::MonthsStartSpinEditChange()
{
    startSpinEditChange(Component::Months);
}
void TForm1::DaysStartSpinEditChange()
{
    startSpinEditChange(Component::Days);
}
void TForm1::HoursStartSpinEditChange()
{
    startSpinEditChange(Component::Hours);
}
void TForm1::MinutesStartSpinEditChange()
{
    startSpinEditChange(Component::Minutes);
}
void TForm1::SecondsStartSpinEditChange()
{
    startSpinEditChange(Component::Seconds);
}

void TForm1::YearsIncSpinEditChange()
{
    incSpinEditChange(Component::Years);
}
void TForm1::MonthsIncSpinEditChange()
{
    incSpinEditChange(Component::Months);
}
void TForm1::DaysIncSpinEditChange()
{
    incSpinEditChange(Component::Days);
}
void TForm1::HoursIncSpinEditChange()
{
    incSpinEditChange(Component::Hours);
}
void TForm1::MinutesIncSpinEditChange()
{
    incSpinEditChange(Component::Minutes);
}
void TForm1::SecondsIncSpinEditChange()
{
    incSpinEditChange(Component::Seconds);
}

void TForm1::cbLastWriteClick()
{
    StartButton->setEnabled(cbLastWrite->isChecked() || cbLastAccess->isChecked() ||
                            cbCreation->isChecked());
}

void TForm1::StartButtonClick()
{
    react([this] {
        const auto kinds = [this] {
            return filetimes::TimeKinds{cbCreation->isChecked(), cbLastAccess->isChecked(),
                                        cbLastWrite->isChecked()};
        };
        const auto report = [this](const std::string& text) { showBox(Text(text)); };
        // The journal is kept even when a New date ends the action after some files.
        std::string journal;
        const auto keep = qScopeGuard([&] {
            if (!journal.empty())
                m_journals.push_back(journal);
        });
        const filetimes::JournalPlace place{filetimes::StateFolder(), filetimes::CurrentTime()};
        filetimes::ApplyDates(m_rows, kinds, m_format, filetimes::CurrentYear(), place, report,
                              &journal);
    });
}

void TForm1::UndoLastStart()
{
    react([this] {
        if (m_journals.empty()) {
            QApplication::beep();
            emit nothingToTakeBack();
            return;
        }
        const std::string journal = m_journals.back();
        m_journals.pop_back();
        const auto report = [this](filetimes::RestoreFailure failure,
                                   const filetimes::JournalEntry& entry, const std::string&) {
            showBox(Text(filetimes::RestoreFailurePhrase(failure) +
                         ShownName(entry.name, filetimes::kPathStyle)));
        };
        std::string error;
        const auto counts = filetimes::TakeBackJournal(journal, report, &error);
        if (!error.empty())
            showBox(Text((counts ? "The journal could not be marked as taken back: "
                                 : "The journal of that Start cannot be read: ") +
                         error));
        if (counts)
            filetimes::RefreshOldDates(m_rows, m_format,
                                       [this](const std::string& text) { showBox(Text(text)); });
    });
}

void TForm1::CloseClick()
{
    m_rows.clear();
    close();
    QCoreApplication::quit();
}

void TForm1::RecomputePreview()
{
    const BaseDateReader reader = &filetimes::ReadBaseDateValue;
    const BaseDateBatchReader ahead = &filetimes::ReadBaseDatesAhead;
    kairon::RecomputePreview(m_rows, {*this, reader, m_format, &ahead}, m_autoUpdate);
}

void TForm1::RandomizePreview()
{
    const BaseDateReader reader = &filetimes::ReadBaseDateValue;
    const BaseDateBatchReader ahead = &filetimes::ReadBaseDatesAhead;
    kairon::RandomizePreview(m_rows, {*this, reader, m_format, &ahead}, ProcessRandom());
}

void TForm1::LoadStartValues()
{
    const int selected = PreviewListView->selectedIndex();
    if (anyComponentChecked() || selected < 0)
        return;
    const DateFields date = DecodeDateTime(
        ParsePreviewDate(m_rows[selected].oldDate, m_format, filetimes::CurrentYear()));
    const uint16_t values[] = {date.year, date.month,  date.day,
                               date.hour, date.minute, date.second};
    for (size_t i = 0; i < 6; ++i) {
        m_components[i].start->setValue(values[i]);
        rethrowNested();
    }
    PreviewListView->setFocus(Qt::OtherFocusReason);
}

void TForm1::MoveRowUp()
{
    const int s = PreviewListView->selectedIndex();
    m_rows.exchange(s, s - 1);
}

void TForm1::MoveRowDown()
{
    const int s = PreviewListView->selectedIndex();
    m_rows.exchange(s, s + 1);
}

void TForm1::PreviewListViewClick()
{
    react([this] { LoadStartValues(); });
}

void TForm1::PreviewListViewKeyDown(int key, Qt::KeyboardModifiers shift)
{
    react([this, key, shift] {
        const bool ctrl = shift.testFlag(Qt::ControlModifier);
        const int count = m_rows.count();
        const int selected = PreviewListView->selectedIndex();
        if (ctrl && key == Qt::Key_Up) {
            if (count > 1 && selected > 0)
                MoveRowUp();
        } else if (ctrl && key == Qt::Key_Down) {
            if (count > 1 && selected >= 0 && selected < count - 1)
                MoveRowDown();
        } else {
            LoadStartValues();
        }
    });
}

void TForm1::FormKeyPress(QChar key)
{
    react([this, key] {
        if (key == u'r')
            RandomizePreview();
        else if (key == u'u')
            toggleAutoUpdate();
    });
}

void TForm1::toggleAutoUpdate()
{
    m_autoUpdate = !m_autoUpdate;
    AutoupdatingLabel->setCaption(
        QString::fromUtf8(m_autoUpdate ? kAutoUpdatingOn : kAutoUpdatingOff));
    if (m_autoUpdate)
        RecomputePreview();
}

} // namespace kairon
