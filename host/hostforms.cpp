#include "hostforms.h"
#include "passwordform.h"
#include "useradminform.h"

#include "basalt/applinkform.h"
#include "basalt/services.h"
#include "tavro/frame/gbk.h"

namespace tavro {

void HostForms::registerAll(HostServices &services)
{
    UserAdminForm::setServices(&services);
    // The services take GBK texts, as from a module.
    const QByteArray gbkAdminPath = gbk::encode(QString::fromUtf8(UserAdminForm::MenuPath));
    services.RegisterForm(gbkAdminPath.constData(), formClass<UserAdminForm>("TUserAdminFm", ClassDescriptor::Form), nullptr);
    services.SetEntryValue(gbkAdminPath.constData(), "Applink", UserAdminForm::Applink);
    // No menu path: no right to grant, open to every signed-in user.
    services.RegisterForm("", formClass<ChangePasswordForm>("TChangePasswordFm", ClassDescriptor::Form), nullptr);
    services.SetEntryValue("", "Applink", ChangePasswordForm::Applink);
}

} // namespace tavro
