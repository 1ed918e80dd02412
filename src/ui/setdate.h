#pragma once

#include <QWidget>
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "behaviour/Environment.h"
#include "behaviour/FormBehaviour.h"
#include "behaviour/ProgramWindow.h"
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

// The program's one window on Linux: creates the controls of the form's design, places them,
// hands their events to the window's behaviour (FormBehaviour) and shows what the behaviour
// tells it. The program's start (behaviour/Startup) sizes, fills and shows it.
class TForm1 : public QWidget, public behaviour::ProgramWindow {
    Q_OBJECT

  public:
    explicit TForm1(behaviour::Environment& environment, QWidget* parent = nullptr);
    ~TForm1() override;

    // True once the program has been asked to end (a failed start-up check, no file, Close).
    bool terminated() const { return m_terminated; }

    // The FileList and its rows.
    const PreviewRows& rows() const { return m_rows; }
    bool autoUpdate() const { return m_behaviour.autoUpdate(); }

    // A control of the design by its name (YearsCheckBox, PreviewListView, ...) as what it is;
    // null for another name.
    template <class T> T* control(std::string_view name) const
    {
        const auto found = m_controls.find(name);
        return found == m_controls.end() ? nullptr : qobject_cast<T*>(found->second);
    }

    // behaviour::ProgramWindow
    behaviour::FormBehaviour& behaviour() override { return m_behaviour; }
    behaviour::Size desktopSize() const override;
    behaviour::Rect workArea() const override;
    behaviour::Size windowSize() const override;
    behaviour::Size minimumWindowSize() const override;
    void resizeWindow(behaviour::Size size) override;
    void showAt(behaviour::Point topLeft) override;
    bool ended() const override { return m_terminated; }
    void runMessageLoop() override;

  signals:
    // The window beeped (a missed access key, Ctrl+Z with nothing to take back).
    void beeped();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // While a pass shows its progress: the user's input to this window, and its closing, are
    // dropped (a message box of the pass takes its input as ever).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Design pixels at the scale of the user's font (the screen's DPI is Qt's own share).
    int scaled(int designPixels) const;
    QWidget* createControl(const behaviour::ControlDesign& design);
    void setTabOrders();
    void fitFont();
    void wireReactions();
    QCheckBox* checkBox(Component component) const;
    ui::SpinEdit* field(Component component, behaviour::Field which) const;
    QCheckBox* timeKindBox(behaviour::TimeKind kind) const;

    // behaviour::FormView
    bool isChecked(Component component) const override;
    void setChecked(Component component, bool checked) override;
    std::string fieldText(Component component, behaviour::Field which) const override;
    void setFieldText(Component component, behaviour::Field which,
                      const std::string& text) override;
    void setTabStop(Component component, behaviour::Field which, bool tabStop) override;
    void focusField(Component component, behaviour::Field which) override;
    bool isTimeKindChecked(behaviour::TimeKind kind) const override;
    int selectedSource() const override;
    std::string shiftText() const override;
    void setStartEnabled(bool enabled) override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void focusPreviewList() override;
    void setAutoUpdatingCaption(const std::string& caption) override;
    void showMessage(const std::string& text) override;
    bool showFailure(const std::string& text) override;
    void showErrorBox(const std::string& text) override;
    void showProgress(const std::string& text, size_t done, size_t total) override;
    void endProgress() override;
    void endProgram() override;
    void beep() override;
    std::string focusedControl() const override;
    bool isControlEnabled(const std::string& name) const override;
    void focusControl(const std::string& name) override;
    void clickControl(const std::string& name) override;

    PreviewRows m_rows;
    behaviour::FormBehaviour m_behaviour;
    // The design's scale for the user's font, in percent; taken once, when the window is made.
    int m_fontScale = 100;
    ui::PreviewModel* m_model = nullptr;
    // Every control of the design by its name.
    std::map<std::string, QWidget*, std::less<>> m_controls;
    bool m_shown = false;
    bool m_terminated = false;
    bool m_busy = false; // a pass shows its progress: the window is only repainted
};

} // namespace kairon
