#include "frameworkschema.h"

#include "basedata.h"
#include "demodata.h"

namespace tavro {

namespace {

using Kind = Dialect::Kind;

// Queues one outbox row per number of the number text (numbers each followed by ","; blanks and
// empty entries are skipped). The caller's own count is not trusted: the rows queued are what
// the gateway will send. A number too long for vMobile refuses the whole batch before any row is
// written, so that a failed batch never leaves half of it to be sent twice. No result set: on
// MariaDB callers reach it through a prepared CALL, whose result sets the Qt driver cannot read.
// A company may put its own procedure of this name in place (one that talks to its gateway), so
// it is only created when missing. SQLite gets the same as C++ (smsprocedure.cpp).
SchemaObject smsProcedure()
{
    SchemaObject object;
    object.kind = SchemaObject::Kind::Procedure;
    object.name = QStringLiteral("SP_SendSMS_Mobile");
    object.selfGuarded = true;
    object.sql.insert(Kind::MySQL, QString::fromUtf8(R"(CREATE PROCEDURE IF NOT EXISTS SP_SendSMS_Mobile(
  IN pContent TEXT,
  IN pMobiles TEXT,
  IN pCount INT,
  IN pSender VARCHAR(50))
BEGIN
  DECLARE vRest TEXT;
  DECLARE vOne TEXT;
  DECLARE vPos INT;
  DECLARE vPass INT DEFAULT 1;
  DECLARE vMessage VARCHAR(200);
  -- Pass 1 checks every number, pass 2 queues them.
  WHILE vPass <= 2 DO
    SET vRest = IFNULL(pMobiles, '');
    WHILE CHAR_LENGTH(vRest) > 0 DO
      SET vPos = LOCATE(',', vRest);
      IF vPos = 0 THEN
        SET vOne = vRest;
        SET vRest = '';
      ELSE
        SET vOne = LEFT(vRest, vPos - 1);
        SET vRest = SUBSTRING(vRest, vPos + 1);
      END IF;
      SET vOne = TRIM(vOne);
      IF vPass = 1 AND CHAR_LENGTH(vOne) > 50 THEN
        SET vMessage = CONCAT('手机号码过长: ', LEFT(vOne, 60));
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = vMessage;
      END IF;
      IF vPass = 2 AND vOne <> '' THEN
        INSERT INTO Sys_SMSOutbox (vMobile, vContent, vSender, dCreateDate, vState)
          VALUES (vOne, pContent, pSender, NOW(), '待发送');
      END IF;
    END WHILE;
    SET vPass = vPass + 1;
  END WHILE;
END)"));
    // One statement, so that a batch is queued whole or not at all.
    object.sql.insert(Kind::MSSQL, QString::fromUtf8(R"(IF OBJECT_ID(N'SP_SendSMS_Mobile', N'P') IS NULL
  EXEC(N'CREATE PROCEDURE SP_SendSMS_Mobile
  @pContent NVARCHAR(MAX),
  @pMobiles NVARCHAR(MAX),
  @pCount INT,
  @pSender NVARCHAR(50)
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @vLong NVARCHAR(MAX) = (SELECT TOP 1 LTRIM(RTRIM(value)) FROM STRING_SPLIT(ISNULL(@pMobiles, N''''), N'','')
                                   WHERE LEN(LTRIM(RTRIM(value))) > 50)
  IF @vLong IS NOT NULL
  BEGIN
    DECLARE @vMessage NVARCHAR(200) = N''手机号码过长: '' + LEFT(@vLong, 60)
    RAISERROR(@vMessage, 16, 1)
    RETURN
  END
  INSERT INTO Sys_SMSOutbox (vMobile, vContent, vSender, dCreateDate, vState)
    SELECT LTRIM(RTRIM(value)), @pContent, @pSender, GETDATE(), N''待发送''
    FROM STRING_SPLIT(ISNULL(@pMobiles, N''''), N'','')
    WHERE LTRIM(RTRIM(value)) <> N''''
END'))"));
    return object;
}

} // namespace

SchemaComponent FrameworkSchema::component()
{
    SchemaComponent component;
    component.name = QString::fromLatin1(Name);
    component.tables = tables();
    component.objects = {
        smsProcedure(),
    };
    component.baseRows = &BaseData::install;
    component.demoRows = &DemoData::install;
    const auto yesNo = [](const char *table, const char *field) {
        return CodeTexts::yesNo({QString::fromLatin1(table)}, QString::fromLatin1(field));
    };
    component.codeTexts = {yesNo("Sys_User", "bAdmin"), yesNo("Sys_User", "bDisabled"), yesNo("Sys_Right", "bGroup"),
                           yesNo("Sys_FieldCaption", "bVisible"), yesNo("Cust_Customer", "bShare")};
    return component;
}

} // namespace tavro
