/*
 * Defines the call-centre seat-user table and hands it to SchemaRegistry. dialoraComponent builds
 * one SchemaComponent for Sys_DialoraUser: an auto key iNo, four text columns and two not-null
 * flags that default to 0. It also holds base rows with the document kind and field captions, code
 * texts for the user type and the two flags, and one demo seat. registerDialoraSchema only adds
 * the component, so it must run before Schema::install creates the tables, as both test suites do.
 */
#include "tavro/telephony/dialoraschema.h"

#include "basalt/schemaregistry.h"
#include "basalt/seedwriter.h"

namespace tavro {

namespace {

SchemaComponent dialoraComponent()
{
    SchemaComponent component;
    component.name = QStringLiteral("Dialora");
    component.tables << TableDef(QStringLiteral("Sys_DialoraUser"))
                            .autoKey(QStringLiteral("iNo"))
                            .text(QStringLiteral("vUserName"), 50)
                            .text(QStringLiteral("CUserName"), 50)
                            .text(QStringLiteral("vTelNo"), 50)
                            .text(QStringLiteral("vUserType"), 10)
                            .boolean(QStringLiteral("bRecording")).notNull().defaultValue(0)
                            .boolean(QStringLiteral("bRegistered")).notNull().defaultValue(0);
    // baseRows and demoRows are stored as callbacks and run later with a SeedWriter, not while the
    // component is built. The third flag of each caption, false only for iNo, is passed through as
    // given.
    component.baseRows = [](const SeedWriter &writer) {
        writer.docKind("呼叫中心用户管理", "Sys_DialoraUser", "iNo", "Sys_DialoraUser", "座席用户");
        writer.fieldCaptions("Sys_DialoraUser",
                             {{"iNo", "序号", false},
                              {"vUserName", "系统用户", true},
                              {"CUserName", "座席名(英文)", true},
                              {"vTelNo", "绑定号码", true},
                              {"vUserType", "用户类型", true},
                              {"bRecording", "录音", true},
                              {"bRegistered", "已注册", true}});
    };
    const QStringList table{QStringLiteral("Sys_DialoraUser")};
    // Lists show these texts instead of the stored codes. Only "4" and "5" have a text, so any
    // other vUserType code, such as "9", is shown as stored.
    component.codeTexts = {
        CodeTexts{table, QStringLiteral("vUserType"), {{QStringLiteral("4"), QStringLiteral("座席")}, {QStringLiteral("5"), QStringLiteral("班长")}}},
        CodeTexts::yesNo(table, QStringLiteral("bRecording")), CodeTexts::yesNo(table, QStringLiteral("bRegistered"))};
    component.demoRows = [](const SeedWriter &writer) {
        // The demo seat uses type code "4", the first code above, with recording on and not
        // registered.
        writer.ensure(QStringLiteral("Sys_DialoraUser"), {QStringLiteral("vUserName")},
                      {{QStringLiteral("vUserName"), QStringLiteral("zhangwei")},
                       {QStringLiteral("CUserName"), QStringLiteral("zhangwei")},
                       {QStringLiteral("vTelNo"), QStringLiteral("057188886601")},
                       {QStringLiteral("vUserType"), QStringLiteral("4")},
                       {QStringLiteral("bRecording"), true},
                       {QStringLiteral("bRegistered"), false}});
    };
    return component;
}

} // namespace

// Adds the component to the registry only and touches no database, so it must be called before
// Schema::install.
void registerDialoraSchema()
{
    SchemaRegistry::add(dialoraComponent());
}

} // namespace tavro
