#pragma once

// The binary contract between the host and the module libraries. The order of the virtual
// functions is part of the contract: the host binds by slot, so never reorder or insert.
// Texts that cross this boundary are zero-terminated GBK bytes.

#include "tavro/frame/guid.h"

#include <cstdint>

namespace tavro {

using HResult = int32_t;
constexpr HResult S_Ok = 0;
constexpr HResult E_NoInterface = int32_t(0x80004002u);

// The standard reference-counted base. No virtual destructor: objects free themselves in Release.
class IInterface {
public:
    virtual HResult QueryInterface(const TGuid &iid, void **out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
};

inline constexpr TGuid IID_IInterface = guidFromString("{00000000-0000-0000-C000-000000000046}");

class IServicesInterface;
class IModuleForm;

// Opaque value the host passes to Register; modules hand it back in registration calls.
using ModuleRef = void *;

// A registered "class": its name and how to make one. create() returns a new object with one
// counted reference held by the caller. For forms the application owns the widget; the
// reference then does not keep it alive.
struct ClassDescriptor {
    enum Kind { Form, ListForm, Object };
    const char *className;
    Kind kind;
    IInterface *(*create)();
};

class IModuleClient : public IInterface {
public:
    virtual IInterface *GetAuxInterface() = 0;
    virtual bool HasService1() = 0;
    virtual bool HasService2() = 0;
    virtual bool HasService3() = 0;
    virtual bool HasService4() = 0;
    virtual bool HasService5() = 0;
    virtual bool HasService6() = 0;
    virtual bool HasService7() = 0;
    virtual bool RunService1() = 0;
    virtual bool RunService1B() = 0;
    virtual bool RunService2() = 0;
    virtual bool RunService3() = 0;
    virtual bool RunService4() = 0;
    virtual bool RunService5() = 0;
    virtual bool RunService6() = 0;
    virtual bool RunService7() = 0;
    virtual bool RunService7B() = 0;
    virtual bool RunService7C() = 0;
    virtual bool CheckRequest(intptr_t a, intptr_t b, intptr_t c) = 0;
    virtual bool CheckState() = 0;
    virtual void GetHomePage(char *buffer, int *length) = 0;
    virtual void GetPage2(char *buffer, int *length) = 0;
    virtual void GetPage3(char *buffer, int *length) = 0;
    virtual void GetDescription(char *buffer, int *length) = 0;
    virtual void GetVersion(char *buffer, int *length) = 0;
    virtual void Register(IServicesInterface *services, ModuleRef module) = 0;
    virtual void Unregister(IServicesInterface *services) = 0;
    // Returns a counted IModuleForm reference, or null when the form does not offer it.
    virtual IModuleForm *CreateModuleForm(const ClassDescriptor *formClass) = 0;
    virtual intptr_t QueryValue(intptr_t value) = 0;
    virtual bool CheckValue(intptr_t value) = 0;
    virtual int GetOptions() = 0;
    virtual IInterface *GetObjectInterface(intptr_t value) = 0;
    virtual void SetLoginContext(const char *connectionKey, const char *text2, const char *text3,
                                 const char *text4, const char *text5) = 0;
};

inline constexpr TGuid IID_IModuleClient = guidFromString("{0A1817F7-CCF7-46C0-BCDA-61C6CED82D6F}");

class IModuleRegistration : public IInterface {
public:
    virtual void GetDescription(char *buffer, int *length) = 0;
    virtual void GetVersion(char *buffer, int *length) = 0;
    virtual void Register(IServicesInterface *services, ModuleRef module) = 0;
    virtual void Unregister(IServicesInterface *services) = 0;
};

inline constexpr TGuid IID_IModuleRegistration = guidFromString("{8D300E55-A897-4923-85BD-426C8ECCEAEF}");

class IApplinkTarget : public IInterface {
public:
    // sender: the object that follows the link (may be null); params: the text after "?".
    // show comes in true; a target that has finished its whole job sets it false.
    virtual void ApplinkInit(IInterface *sender, const char *params, bool *show) = 0;
};

inline constexpr TGuid IID_IApplinkTarget = guidFromString("{25FED13D-D6F9-4779-B74A-48DBC23346AA}");

class IModuleForm : public IInterface {
public:
    virtual void ApplinkInit(IInterface *sender, const char *params, bool *show) = 0;
    virtual int ShowForm() = 0;
    virtual int CloseForm() = 0;
};

inline constexpr TGuid IID_IModuleForm = guidFromString("{B4AF6B17-84B5-4A69-9BAB-014CDDD83B2D}");

class IReportExecutor : public IInterface {
public:
    virtual void ApplinkInit(IInterface *sender, const char *params, bool *show) = 0;
    virtual void Execute() = 0;
};

inline constexpr TGuid IID_IReportExecutor = guidFromString("{C1D65D8A-F650-4D38-87C1-B3C691C36E74}");

class IConnection; // the framework's database connection (basalt)
class DataSet;     // the framework's in-memory record set (basalt)

// What the host offers every module. Texts are GBK.
class IServicesInterface : public IInterface {
public:
    virtual void RegisterForm(const char *menuPath, const ClassDescriptor *cls, ModuleRef module) = 0;
    virtual void RegisterListForm(const char *menuPath, const ClassDescriptor *cls, ModuleRef module) = 0;
    virtual void RegisterObject(const char *menuPath, const ClassDescriptor *cls, ModuleRef module) = 0;
    virtual void SetEntryValue(const char *menuPath, const char *key, const char *value) = 0;
    virtual void UnregisterEntry(const char *menuPath) = 0;
    // Opens an "app://" link; returns false when it could not be followed.
    virtual bool OpenApplink(IInterface *sender, const char *url) = 0;
    virtual IConnection *GetConnectionByKey(const char *key) = 0;
    virtual bool HasRight(const char *menuPath) = 0;
    // Copies a session value ("DepartCode", "Department", "UserCode", "UserName") into buffer,
    // at most size bytes including the terminating zero; returns its full byte length.
    virtual int GetSessionValue(const char *name, char *buffer, int size) = 0;
    virtual void ReleaseForm(IInterface *form) = 0;
    // Dataset registered by id in the framework (TGlobal::RegisterDataset); not counted.
    virtual DataSet *GetRegisteredDataset(int id) = 0;
    virtual bool HasForm(const char *formName) = 0;
};

inline constexpr TGuid IID_IServicesInterface = guidFromString("{6A3C0E21-5B8F-4C52-9E4D-7F1A2B3C4D5E}");

} // namespace tavro
