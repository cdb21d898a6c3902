/*
 * A QWidget base for forms opened through links. It answers IModuleForm and IApplinkTarget with a
 * counted reference. ApplinkInit decodes the GBK parameters and hands them to an overload that
 * does nothing unless overridden. ShowForm either shows the form as a window or runs it inside a
 * temporary modal QDialog. CloseForm and finishModal end that run, or close the form when no run
 * is active.
 */
#include "basalt/applinkform.h"
#include "basalt/dialogs.h"
#include "tavro/frame/gbk.h"

#include <QDialog>
#include <QVBoxLayout>

namespace tavro {

TApplinkForm::TApplinkForm(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

TApplinkForm::~TApplinkForm() = default;

HResult TApplinkForm::QueryInterface(const TGuid &iid, void **out)
{
    if (!out)
        return E_NoInterface;
    // A request for IInterface gets the IModuleForm pointer. Each successful query adds a
    // reference that the caller must Release.
    if (iid == IID_IModuleForm || iid == IID_IInterface)
        *out = static_cast<IModuleForm *>(this);
    else if (iid == IID_IApplinkTarget)
        *out = static_cast<IApplinkTarget *>(this);
    else {
        *out = nullptr;
        return E_NoInterface;
    }
    AddRef();
    return S_Ok;
}

uint32_t TApplinkForm::AddRef()
{
    return m_refs.addRef();
}

uint32_t TApplinkForm::Release()
{
    return m_refs.release(this);
}

void TApplinkForm::ApplinkInit(IInterface *, const char *params, bool *show)
{
    // A null show is treated as "show", and it is written back only when the caller passed a
    // pointer.
    bool visible = show ? *show : true;
    ApplinkInit(gbk::decode(params), visible);
    if (show)
        *show = visible;
}

// By default the parameters are ignored and show is left as the caller set it.
void TApplinkForm::ApplinkInit(const QString &, bool &)
{
}

int TApplinkForm::ShowForm()
{
    if (!m_modal) {
        Dialogs::instance().showWindow(*this);
        return 0;
    }
    // A modal run needs a QDialog; the form lives inside one for the run and goes with it.
    auto *host = new QDialog(nullptr);
    host->setWindowTitle(windowTitle());
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the form to the layout reparents it into the dialog, so it goes when the dialog is
    // deleted.
    layout->addWidget(this);
    host->resize(size());
    m_modalHost = host;
    show();
    const int result = Dialogs::instance().execModal(*host);
    m_modalHost = nullptr;
    // Deferred, so the caller may still drop its reference after ShowForm returns.
    host->deleteLater();
    return result;
}

int TApplinkForm::CloseForm()
{
    // During a modal run the run ends as Rejected; otherwise the widget closes and, with
    // WA_DeleteOnClose, is deleted.
    if (m_modalHost)
        m_modalHost->done(QDialog::Rejected);
    else
        close();
    return 0;
}

void TApplinkForm::finishModal(int result)
{
    if (m_modalHost)
        m_modalHost->done(result);
    else
        close();
}

} // namespace tavro
