#pragma once

#include <QWidget>
#include <array>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "core/FileList.h"
#include "core/FormatSettings.h"
#include "core/PreviewRows.h"
#include "core/Recoding.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kairon::ui {
class CaptionLabel;
class PreviewListView;
class PreviewModel;
class SpinEdit;
} // namespace kairon::ui

namespace kairon {

// What the program was started with: its own path and its arguments (argument 1 first).
struct StartupArguments {
    std::string programPath;
    std::vector<std::string> arguments;
};

// The size the window opens at: 70 % of the desktop's width and 60 % of its height,
// never below the design size.
QSize InitialWindowSize(QSize desktop, QSize design);

// The program's one window: the component settings, the time kinds, Start and Close, the
// preview list, and the reactions that join them to the recoding and applying operations.
class TForm1 : public QWidget, private ComponentSettings {
    Q_OBJECT

  public:
    explicit TForm1(StartupArguments startup, QWidget* parent = nullptr);
    ~TForm1() override;

    // True once the program has been asked to end (a failed start-up check, no file).
    bool terminated() const { return m_terminated; }

    // The FileList and its rows.
    const PreviewRows& rows() const { return m_rows; }
    bool autoUpdate() const { return m_autoUpdate; }

    QLabel* StartfromLabel;
    QLabel* IncrementbyLabel;
    QLabel* PreviewLabel;
    ui::CaptionLabel* AutoupdatingLabel;
    QCheckBox* YearsCheckBox;
    QCheckBox* MonthsCheckBox;
    QCheckBox* DaysCheckBox;
    QCheckBox* HoursCheckBox;
    QCheckBox* MinutesCheckBox;
    QCheckBox* SecondsCheckBox;
    ui::SpinEdit* YearsStartSpinEdit;
    ui::SpinEdit* YearsIncSpinEdit;
    ui::SpinEdit* MonthsStartSpinEdit;
    ui::SpinEdit* MonthsIncSpinEdit;
    ui::SpinEdit* DaysStartSpinEdit;
    ui::SpinEdit* DaysIncSpinEdit;
    ui::SpinEdit* HoursStartSpinEdit;
    ui::SpinEdit* HoursIncSpinEdit;
    ui::SpinEdit* MinutesStartSpinEdit;
    ui::SpinEdit* MinutesIncSpinEdit;
    ui::SpinEdit* SecondsStartSpinEdit;
    ui::SpinEdit* SecondsIncSpinEdit;
    QPushButton* StartButton;
    QPushButton* Close;
    ui::PreviewListView* PreviewListView;
    QCheckBox* cbCreation;
    QCheckBox* cbLastWrite;
    QCheckBox* cbLastAccess;

  public slots:
    void FormCreate();
    void FormShow();
    void FormKeyPress(QChar key);

    void YearsCheckBoxClick();
    void MonthsCheckBoxClick();
    void DaysCheckBoxClick();
    void HoursCheckBoxClick();
    void MinutesCheckBoxClick();
    void SecondsCheckBoxClick();

    void YearsStartSpinEditChange();
    void MonthsStartSpinEditChange();
    void DaysStartSpinEditChange();
    void HoursStartSpinEditChange();
    void MinutesStartSpinEditChange();
    void SecondsStartSpinEditChange();

    void YearsIncSpinEditChange();
    void MonthsIncSpinEditChange();
    void DaysIncSpinEditChange();
    void HoursIncSpinEditChange();
    void MinutesIncSpinEditChange();
    void SecondsIncSpinEditChange();

    void cbLastWriteClick();
    void StartButtonClick();
    void CloseClick();
    void PreviewListViewClick();
    void PreviewListViewKeyDown(int key, Qt::KeyboardModifiers shift);
    // Ctrl+Z: takes back the last Start of this window not yet taken back, or beeps.
    void UndoLastStart();

  signals:
    // Ctrl+Z found no Start to take back (and beeped).
    void nothingToTakeBack();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct ComponentControls {
        QCheckBox* checkBox;
        ui::SpinEdit* start;
        ui::SpinEdit* increment;
    };

    ComponentSetting setting(Component component) const override;
    const ComponentControls& controls(Component component) const;

    void createControls();
    void fitFont();
    void wireReactions();
    void placeAnchored();

    void componentCheckBoxClick(Component component);
    void startSpinEditChange(Component component);
    void incSpinEditChange(Component component);

    FileListBuild buildFileList() const;
    void fillPreviewRows(const FileListBuild& fileList);
    bool anyComponentChecked() const;
    void RecomputePreview();
    void RandomizePreview();
    void LoadStartValues();
    void MoveRowUp();
    void MoveRowDown();
    void toggleAutoUpdate();
    void terminate();

    // Runs a reaction; an error that escapes it is shown once, in the default error box,
    // by the outermost reaction, and ends every reaction it is nested in.
    void react(const std::function<void()>& reaction);
    // Ends the current reaction with the error of a reaction nested in it, if any.
    void rethrowNested();
    // A message box of the window; while one is open no reaction runs, so nothing that the
    // box sets off (the focus leaving a field) recomputes the rows behind it.
    void showBox(const QString& text);

    StartupArguments m_startup;
    FormatSettings m_format;
    PreviewRows m_rows;
    ui::PreviewModel* m_model;
    std::array<ComponentControls, 6> m_components{};
    bool m_autoUpdate = true;
    bool m_shown = false;
    bool m_terminated = false;
    int m_reactionDepth = 0;
    int m_boxesOpen = 0;
    std::exception_ptr m_nestedError;
    // The journals of the Starts made in this window and not yet taken back, oldest first.
    std::vector<std::string> m_journals;
};

} // namespace kairon
