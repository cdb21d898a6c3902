#pragma once

#include "tavro/frame/interfaces.h"
#include "tavro/frame/refcount.h"

#include <QString>

namespace tavro {

// Shows a modal message through the framework's dialogs when one is installed on the
// application object, else on standard error. Frame code cannot link the framework library,
// so the two meet through the single application object.
void showFrameMessage(const QString &text);

// Base of every module's client: answers each operation of IModuleClient with its default and
// offers IModuleRegistration on the same object. The count starts at zero; the object deletes
// itself when the last reference is released.
class TInterfacedClient : public IModuleClient, public IModuleRegistration {
public:
    TInterfacedClient() = default;
    TInterfacedClient(const TInterfacedClient &) = delete;
    TInterfacedClient &operator=(const TInterfacedClient &) = delete;

    HResult QueryInterface(const TGuid &iid, void **out) override;
    uint32_t AddRef() override { return m_refs.addRef(); }
    uint32_t Release() override { return m_refs.release(this); }

    IInterface *GetAuxInterface() override { return nullptr; }
    bool HasService1() override { return true; }
    bool HasService2() override { return true; }
    bool HasService3() override { return true; }
    bool HasService4() override { return true; }
    bool HasService5() override { return true; }
    bool HasService6() override { return true; }
    bool HasService7() override { return true; }
    bool RunService1() override { return guarded(HasService1()); }
    bool RunService1B() override { return guarded(HasService1()); }
    bool RunService2() override { return guarded(HasService2()); }
    bool RunService3() override { return guarded(HasService3()); }
    bool RunService4() override { return guarded(HasService4()); }
    bool RunService5() override { return guarded(HasService5()); }
    bool RunService6() override { return guarded(HasService6()); }
    bool RunService7() override { return guarded(HasService7()); }
    bool RunService7B() override { return guarded(HasService7()); }
    bool RunService7C() override { return guarded(HasService7()); }
    bool CheckRequest(intptr_t, intptr_t, intptr_t) override { return true; }
    bool CheckState() override { return true; }
    void GetHomePage(char *buffer, int *length) override;
    void GetPage2(char *buffer, int *length) override;
    void GetPage3(char *buffer, int *length) override;
    void GetDescription(char *buffer, int *length) override;
    void GetVersion(char *buffer, int *length) override;
    void Register(IServicesInterface *, ModuleRef) override {}
    void Unregister(IServicesInterface *) override {}
    IModuleForm *CreateModuleForm(const ClassDescriptor *formClass) override;
    intptr_t QueryValue(intptr_t) override { return 0; }
    bool CheckValue(intptr_t) override { return true; }
    int GetOptions() override { return 0; }
    IInterface *GetObjectInterface(intptr_t) override { return nullptr; }
    void SetLoginContext(const char *, const char *, const char *, const char *, const char *) override {}

    static constexpr const char *DefaultVersion = "Ver 1.0";
    static constexpr const char *UnsupportedServiceText = "该服务不支持此接口";

protected:
    virtual ~TInterfacedClient();

private:
    friend class RefCount<RefPolicy::DeleteAtZero>;
    bool guarded(bool supported);
    RefCount<RefPolicy::DeleteAtZero> m_refs;
};

} // namespace tavro
