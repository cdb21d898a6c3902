#pragma once

#include "basalt/uiexport.h"
#include "tavro/frame/interfaces.h"
#include "tavro/frame/refcount.h"

#include <QString>
#include <QWidget>

#include <type_traits>

class QDialog;

namespace tavro {

// A plain form that a link opens: it offers IModuleForm and IApplinkTarget itself. The
// application owns the widget (WA_DeleteOnClose), so AddRef/Release only count.
//
// Conventions the batch runner relies on (and every form should follow):
// - controls carry their designer names as objectName; "--set NAME=VALUE", "--click NAME" and
//   "--get NAME" find them among the form's children (widgets first, then QActions);
// - "--click" on a button clicks it, on a QAction triggers it; on an edit with a button it
//   presses that button: a QLineEdit carrying QActions (QLineEdit::addAction) triggers its
//   first action; any other widget names the button's handler in the dynamic property
//   "buttonClick" (a slot or Q_INVOKABLE without arguments, looked up on the widget, then on
//   its parents up to the form);
// - windows are shown through Dialogs::showWindow and modal runs go through
//   Dialogs::execModal, never by show()/exec() directly, so a batch run never waits.
class BASALT_EXPORT TApplinkForm : public QWidget, public IModuleForm, public IApplinkTarget {
    Q_OBJECT
public:
    explicit TApplinkForm(QWidget *parent = nullptr);
    ~TApplinkForm() override;

    // IInterface: answers IInterface, IModuleForm and IApplinkTarget.
    HResult QueryInterface(const TGuid &iid, void **out) override;
    // Out of line: the library exports them, and modules call them directly.
    uint32_t AddRef() override;
    uint32_t Release() override;

    // IApplinkTarget / IModuleForm: decodes the GBK parameter text and calls the overload below.
    void ApplinkInit(IInterface *sender, const char *params, bool *show) override;
    // Shows the form; a modal form runs through Dialogs::execModal and returns its result
    // (QDialog::Accepted / Rejected), a non-modal form returns 0.
    int ShowForm() override;
    // Closes the form (which frees it) and returns 0.
    int CloseForm() override;

    // For subclasses: the link's parameter text (after "?"); clear show when the link's whole
    // job is done and the form should not appear.
    virtual void ApplinkInit(const QString &params, bool &show);

    uint32_t refCount() const { return m_refs.count(); }

protected:
    // A modal form is shown inside a dialog and ShowForm waits until finishModal ends it.
    void setModalForm(bool modal) { m_modal = modal; }
    // Ends a modal run with the given result (QDialog::Accepted / Rejected); a non-modal form
    // just closes.
    void finishModal(int result);

private:
    RefCount<RefPolicy::OwnerKeeps> m_refs;
    bool m_modal = false;
    QDialog *m_modalHost = nullptr;
};

namespace detail {
template <class F>
IInterface *asInterface(F *object)
{
    // Forms offer both link interfaces; either base names the same object.
    if constexpr (std::is_base_of_v<IModuleForm, F>)
        return static_cast<IModuleForm *>(object);
    else if constexpr (std::is_base_of_v<IApplinkTarget, F>)
        return static_cast<IApplinkTarget *>(object);
    else if constexpr (std::is_base_of_v<IReportExecutor, F>)
        return static_cast<IReportExecutor *>(object);
    else
        return static_cast<IInterface *>(object);
}
} // namespace detail

// The registration descriptor of class F (default-constructible, implementing IInterface):
// create() makes a new F and returns it with one counted reference. The descriptor lives for
// the program; the first call fixes name and kind.
template <class F>
const ClassDescriptor *formClass(const char *name, ClassDescriptor::Kind kind)
{
    static const ClassDescriptor descriptor{name, kind, []() -> IInterface * {
        IInterface *intf = detail::asInterface(new F());
        intf->AddRef();
        return intf;
    }};
    return &descriptor;
}

} // namespace tavro
