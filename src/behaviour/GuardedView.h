#pragma once

#include <exception>
#include <string>
#include <utility>

#include "behaviour/FormView.h"

namespace kairon::behaviour {

// The window as the behaviour reaches it. A call into the window may set off another
// reaction (a check box set, a field's text changed, a field left as the focus moves); an
// error cannot travel back through the window's toolkit, so that reaction parks it here and
// the call that set it off throws it as soon as it returns. Every call goes through this
// class, so no parked error can be forgotten.
class GuardedView {
  public:
    explicit GuardedView(FormView& view) : m_view(view) {}

    // Keeps the first error of a reaction set off by a call of this class.
    void park(std::exception_ptr error)
    {
        if (!m_parked)
            m_parked = std::move(error);
    }
    // Throws the parked error, if any, and forgets it.
    void rethrowParked()
    {
        if (m_parked)
            std::rethrow_exception(std::exchange(m_parked, nullptr));
    }

    bool isChecked(Component c) const { return m_view.isChecked(c); }
    std::string fieldText(Component c, Field f) const { return m_view.fieldText(c, f); }
    bool isTimeKindChecked(TimeKind kind) const { return m_view.isTimeKindChecked(kind); }
    int selectedRow() const { return m_view.selectedRow(); }
    int selectedSource() const { return m_view.selectedSource(); }
    std::string shiftText() const { return m_view.shiftText(); }
    std::string focusedControl() const { return m_view.focusedControl(); }
    bool isControlEnabled(const std::string& name) const { return m_view.isControlEnabled(name); }

    void setChecked(Component c, bool checked) { guard([&] { m_view.setChecked(c, checked); }); }
    void setFieldText(Component c, Field f, const std::string& text)
    {
        guard([&] { m_view.setFieldText(c, f, text); });
    }
    void setTabStop(Component c, Field f, bool tabStop)
    {
        guard([&] { m_view.setTabStop(c, f, tabStop); });
    }
    void focusField(Component c, Field f) { guard([&] { m_view.focusField(c, f); }); }
    void setStartEnabled(bool enabled) { guard([&] { m_view.setStartEnabled(enabled); }); }
    void selectRow(int row) { guard([&] { m_view.selectRow(row); }); }
    void focusPreviewList() { guard([&] { m_view.focusPreviewList(); }); }
    void setAutoUpdatingCaption(const std::string& caption)
    {
        guard([&] { m_view.setAutoUpdatingCaption(caption); });
    }
    void showMessage(const std::string& text) { guard([&] { m_view.showMessage(text); }); }
    bool showFailure(const std::string& text)
    {
        bool stop = false;
        guard([&] { stop = m_view.showFailure(text); });
        return stop;
    }
    void showErrorBox(const std::string& text) { guard([&] { m_view.showErrorBox(text); }); }
    // A pass's progress sets off no reaction (the window takes no input meanwhile), so these
    // two may be called where nothing may throw.
    void showProgress(const std::string& text, size_t done, size_t total)
    {
        m_view.showProgress(text, done, total);
    }
    void endProgress() noexcept { m_view.endProgress(); }
    void endProgram() { guard([&] { m_view.endProgram(); }); }
    void beep() { guard([&] { m_view.beep(); }); }
    void focusControl(const std::string& name) { guard([&] { m_view.focusControl(name); }); }
    void clickControl(const std::string& name) { guard([&] { m_view.clickControl(name); }); }

  private:
    template <class Call> void guard(const Call& call)
    {
        call();
        rethrowParked();
    }

    FormView& m_view;
    std::exception_ptr m_parked;
};

} // namespace kairon::behaviour
