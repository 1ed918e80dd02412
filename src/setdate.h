#pragma once

#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "behaviour/FormBehaviour.h"
#include "behaviour/FormView.h"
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

// The program's one window on Linux: creates the controls, places them, hands their events
// to the window's behaviour (FormBehaviour) and shows what the behaviour tells it.
class TForm1 : public QWidget, public behaviour::FormView {
    Q_OBJECT

  public:
    explicit TForm1(StartupArguments startup, QWidget* parent = nullptr);
    ~TForm1() override;

    // True once the program has been asked to end (a failed start-up check, no file, Close).
    bool terminated() const { return m_terminated; }

    // The FileList and its rows.
    const PreviewRows& rows() const { return m_rows; }
    bool autoUpdate() const { return m_behaviour.autoUpdate(); }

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
    // The reactions under their names, each handed to the behaviour.
    void FormCreate();
    void FormShow();
    void FormKeyPress(QChar key);

    void YearsCheckBoxClick() { m_behaviour.ComponentCheckBoxClick(Component::Years); }
    void MonthsCheckBoxClick() { m_behaviour.ComponentCheckBoxClick(Component::Months); }
    void DaysCheckBoxClick() { m_behaviour.ComponentCheckBoxClick(Component::Days); }
    void HoursCheckBoxClick() { m_behaviour.ComponentCheckBoxClick(Component::Hours); }
    void MinutesCheckBoxClick() { m_behaviour.ComponentCheckBoxClick(Component::Minutes); }
    void SecondsCheckBoxClick() { m_behaviour.ComponentCheckBoxClick(Component::Seconds); }

    void YearsStartSpinEditChange() { m_behaviour.StartSpinEditChange(Component::Years); }
    void MonthsStartSpinEditChange() { m_behaviour.StartSpinEditChange(Component::Months); }
    void DaysStartSpinEditChange() { m_behaviour.StartSpinEditChange(Component::Days); }
    void HoursStartSpinEditChange() { m_behaviour.StartSpinEditChange(Component::Hours); }
    void MinutesStartSpinEditChange() { m_behaviour.StartSpinEditChange(Component::Minutes); }
    void SecondsStartSpinEditChange() { m_behaviour.StartSpinEditChange(Component::Seconds); }

    void YearsIncSpinEditChange() { m_behaviour.IncSpinEditChange(Component::Years); }
    void MonthsIncSpinEditChange() { m_behaviour.IncSpinEditChange(Component::Months); }
    void DaysIncSpinEditChange() { m_behaviour.IncSpinEditChange(Component::Days); }
    void HoursIncSpinEditChange() { m_behaviour.IncSpinEditChange(Component::Hours); }
    void MinutesIncSpinEditChange() { m_behaviour.IncSpinEditChange(Component::Minutes); }
    void SecondsIncSpinEditChange() { m_behaviour.IncSpinEditChange(Component::Seconds); }

    void cbLastWriteClick() { m_behaviour.cbLastWriteClick(); }
    void StartButtonClick() { m_behaviour.StartButtonClick(); }
    void CloseClick() { m_behaviour.CloseClick(); }
    void PreviewListViewClick() { m_behaviour.PreviewListViewClick(); }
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
    const ComponentControls& controls(Component component) const;
    ui::SpinEdit* field(Component component, behaviour::Field which) const;

    void createControls();
    void fitFont();
    void wireReactions();

    // behaviour::FormView
    bool isChecked(Component component) const override;
    void setChecked(Component component, bool checked) override;
    std::string fieldText(Component component, behaviour::Field which) const override;
    void setFieldText(Component component, behaviour::Field which,
                      const std::string& text) override;
    void setTabStop(Component component, behaviour::Field which, bool tabStop) override;
    void focusField(Component component, behaviour::Field which) override;
    bool isTimeKindChecked(behaviour::TimeKind kind) const override;
    void setStartEnabled(bool enabled) override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void focusPreviewList() override;
    void setAutoUpdatingCaption(const std::string& caption) override;
    void showMessage(const std::string& text) override;
    void showErrorBox(const std::string& text) override;
    void endProgram() override;
    void beep() override;

    StartupArguments m_startup;
    PreviewRows m_rows;
    behaviour::FormBehaviour m_behaviour;
    ui::PreviewModel* m_model;
    std::array<ComponentControls, 6> m_components{};
    bool m_shown = false;
    bool m_terminated = false;
};

} // namespace kairon
