// Test module: one list form, one editor form, a form that only takes links, and a report object.

#include "tavro/frame/applink.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/moduleexports.h"
#include "tavro/frame/refcount.h"
#include "tavro/frame/registration.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

using namespace tavro;

namespace {

// Link plumbing shared by the test forms: counted references never delete the widget,
// the application owns it.
template <typename... Interfaces>
class LinkForm : public QWidget, public Interfaces... {
public:
    // Under the OwnerKeeps policy a release at zero stays at zero instead of wrapping round. The
    // widget's lifetime is therefore left to Qt.
    uint32_t AddRef() override { return m_refs.addRef(); }
    uint32_t Release() override { return m_refs.release(this); }

protected:
    // Writes *out and adds one reference only when iid equals wanted. Callers chain calls with ||
    // so the first match wins, and they clear *out themselves when nothing matches.
    template <typename I>
    bool answer(const TGuid &iid, const TGuid &wanted, void **out)
    {
        if (!(iid == wanted))
            return false;
        *out = static_cast<I *>(this);
        AddRef();
        return true;
    }
    RefCount<RefPolicy::OwnerKeeps> m_refs;
};

class TTestEditFm : public LinkForm<IModuleForm> {
public:
    TTestEditFm()
    {
        setObjectName(QStringLiteral("TTestEditFm"));
        // With this attribute the close() in CloseForm deletes the widget.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("测试编辑"));
        auto *layout = new QVBoxLayout(this);
        m_params = new QLabel(this);
        m_params->setObjectName(QStringLiteral("LabelParams"));
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("EditName"));
        auto *greet = new QPushButton(QStringLiteral("问候"), this);
        greet->setObjectName(QStringLiteral("BtnGreet"));
        layout->addWidget(m_params);
        layout->addWidget(m_name);
        layout->addWidget(greet);
        // The button shows the greeting prefix followed by the current text of EditName through
        // showFrameMessage, so a test can catch the greeting with a tavroDialogs object.
        QObject::connect(greet, &QPushButton::clicked, this, [this] {
            showFrameMessage(QStringLiteral("你好，") + m_name->text());
        });
    }

    HResult QueryInterface(const TGuid &iid, void **out) override
    {
        // Both IModuleForm and the root IInterface are answered with the same IModuleForm pointer.
        if (answer<IModuleForm>(iid, IID_IModuleForm, out) || answer<IModuleForm>(iid, IID_IInterface, out))
            return S_Ok;
        *out = nullptr;
        return E_NoInterface;
    }
    // The show flag is never written, so the caller's value decides whether the form appears; the
    // tests rely on it staying true.
    void ApplinkInit(IInterface *, const char *params, bool *) override
    {
        // Names are matched by ApplinkParams, and a missing name gives empty text. For example,
        // "&Action=insert" produces the label "Action=insert;KeyField=".
        const ApplinkParams p(gbk::decode(params));
        m_params->setText(QStringLiteral("Action=%1;KeyField=%2").arg(p.value(QStringLiteral("Action")),
                                                                       p.value(QStringLiteral("KeyField"))));
    }
    int ShowForm() override
    {
        show();
        return 0;
    }
    int CloseForm() override
    {
        close();
        return 0;
    }

private:
    QLabel *m_params;
    QLineEdit *m_name;
};

// Offers only IApplinkTarget, as plain forms may.
class TTestTargetFm : public LinkForm<IApplinkTarget> {
public:
    // This form has no IModuleForm, so CreateModuleForm returns null for it, while the widget it
    // created stays alive.
    TTestTargetFm() { setObjectName(QStringLiteral("TTestTargetFm")); }

    HResult QueryInterface(const TGuid &iid, void **out) override
    {
        if (answer<IApplinkTarget>(iid, IID_IApplinkTarget, out) || answer<IApplinkTarget>(iid, IID_IInterface, out))
            return S_Ok;
        *out = nullptr;
        return E_NoInterface;
    }
    void ApplinkInit(IInterface *, const char *params, bool *) override
    {
        setWindowTitle(gbk::decode(params));
    }
};

// A report object: runs at once inside ApplinkInit and asks not to be shown.
class TTestReport final : public IReportExecutor {
public:
    HResult QueryInterface(const TGuid &iid, void **out) override
    {
        if (iid == IID_IReportExecutor || iid == IID_IInterface) {
            *out = static_cast<IReportExecutor *>(this);
            AddRef();
            return S_Ok;
        }
        *out = nullptr;
        return E_NoInterface;
    }
    uint32_t AddRef() override { return m_refs.addRef(); }
    uint32_t Release() override { return m_refs.release(this); }
    // Setting *show to false and calling Execute from inside the init means the report's message
    // appears during ApplinkInit itself.
    void ApplinkInit(IInterface *, const char *params, bool *show) override
    {
        m_params = gbk::decode(params);
        *show = false;
        Execute();
    }
    void Execute() override { showFrameMessage(QStringLiteral("报表已执行: ") + m_params); }

private:
    // Unlike the forms, the report is deleted by its last Release.
    RefCount<RefPolicy::DeleteAtZero> m_refs;
    QString m_params;
};

// The new object already holds one reference, which belongs to whoever called create().
// CreateModuleForm gives that reference back after its query.
template <typename T>
IInterface *make()
{
    T *object = new T;
    object->AddRef();
    return object;
}

// The list class uses TTestEditFm's factory; only the registered name and kind differ from the
// edit class.
const ClassDescriptor TestListClass{"TTestListFm", ClassDescriptor::ListForm, &make<TTestEditFm>};
const ClassDescriptor TestEditClass{"TTestEditFm", ClassDescriptor::Form, &make<TTestEditFm>};
const ClassDescriptor TestTargetClass{"TTestTargetFm", ClassDescriptor::Form, &make<TTestTargetFm>};
const ClassDescriptor TestReportClass{"TTestReport", ClassDescriptor::Object, &make<TTestReport>};

// The tests expect the host calls in exactly this order. The third path contains a '*', and it is
// passed through unchanged.
const RegistrationEntry Entries[] = {
    {"测试.列表", &TestListClass, "TestList"},
    {"测试.编辑", &TestEditClass, "TestEdit"},
    {"测试.*目标", &TestTargetClass, "TestTarget"},
    {"测试.报表", &TestReportClass, "TestReport"},
};
// Only two of the four registered paths are removed by Unregister.
const char *const UnregisterPaths[] = {"测试.列表", "测试.报表"};
// Every entry's applink name is stored under the key "Applink".
const RegistrationTable Table{Entries, "Applink", UnregisterPaths};

class TTestClient : public TModuleClientBase<TTestClient> {
public:
    // Holds the decoded first argument of SetLoginContext; the other four arguments are ignored.
    QString ConnectionKey;

    void GetHomePage(char *buffer, int *length) override { gbk::copyOut(QStringLiteral("app://TestList"), buffer, length); }
    void GetDescription(char *buffer, int *length) override { gbk::copyOut(QStringLiteral("测试模块 "), buffer, length); }
    // Lets the tests see the guard of the seventh command group refuse.
    bool HasService7() override { return false; }
    void Register(IServicesInterface *services, ModuleRef module) override
    {
        registerTable(services, module, Table);
        // The tests see the services' count at one after Register and back at zero after
        // TavroModuleUnload.
        keepServices(services);
    }
    void Unregister(IServicesInterface *services) override { unregisterTable(services, Table); }
    void SetLoginContext(const char *key, const char *, const char *, const char *, const char *) override
    {
        ConnectionKey = gbk::decode(key);
    }
};

} // namespace

// The tests resolve CreateClient, CreateUniClient and TavroModuleUnload from this library, and
// they expect both create functions to return the same client object.
TAVRO_MODULE_EXPORTS(TTestClient)

// Test hook: the descriptor of a registered class by name, for CreateModuleForm tests.
extern "C" Q_DECL_EXPORT const ClassDescriptor *TavroTestClassByName(const char *name)
{
    // qstrcmp compares exactly, case included. The first match wins, so "TTestEditFm" finds the
    // edit entry, not the list entry that shares its factory.
    for (const RegistrationEntry &e : Entries)
        if (qstrcmp(e.cls->className, name) == 0)
            return e.cls;
    return nullptr;
}
