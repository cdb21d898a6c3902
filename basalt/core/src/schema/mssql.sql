-- Tables, views and indexes of the company database, SQL Server dialect (reached through ODBC).
-- Every statement ends with ";" at the end of a line, or with a line holding only GO. The
-- installer creates a table or view only when it is missing (SQL Server has no IF NOT EXISTS for
-- them), so the file may be run against a database of any age: it adds missing tables,
-- views and indexes, and missing plain columns of existing tables (see schema.cpp).
-- Keep one column per line inside CREATE TABLE: the installer reads those lines.
-- Column prefixes tell the type: v text, i integer, f float, d date/date-time, b boolean,
-- img binary content.

-- Framework -------------------------------------------------------------------------------

CREATE TABLE Sys_SchemaVersion (
  iVersion INT NOT NULL PRIMARY KEY,
  dInstalled DATETIME,
  vMemo NVARCHAR(200)
);

CREATE TABLE Sys_User (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vLogin NVARCHAR(50) NOT NULL UNIQUE,
  vName NVARCHAR(50),
  vPasswordHash NVARCHAR(200),
  vDepartCode NVARCHAR(50),
  vGroups NVARCHAR(500),
  vMobile NVARCHAR(50),
  vEmail NVARCHAR(100),
  bAdmin BIT NOT NULL DEFAULT 0,
  bDisabled BIT NOT NULL DEFAULT 0
);

CREATE TABLE Sys_Right (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vPrincipal NVARCHAR(50) NOT NULL,
  bGroup BIT NOT NULL DEFAULT 0,
  vMenuPath NVARCHAR(100) NOT NULL
);

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_Sys_Right_Principal')
  CREATE INDEX IX_Sys_Right_Principal ON Sys_Right (vPrincipal, vMenuPath);

CREATE TABLE Sys_Options (
  vName NVARCHAR(50) NOT NULL PRIMARY KEY,
  vValue NVARCHAR(1000),
  vMemo NVARCHAR(200)
);

CREATE TABLE Sys_Numbering (
  vKind NVARCHAR(50) NOT NULL PRIMARY KEY,
  vPrefix NVARCHAR(20),
  iNext INT NOT NULL DEFAULT 1,
  iWidth INT NOT NULL DEFAULT 4,
  vDateFormat NVARCHAR(20)
);

CREATE TABLE Sys_DocKind (
  vDocKind NVARCHAR(50) NOT NULL PRIMARY KEY,
  vTable NVARCHAR(100) NOT NULL,
  vKeyField NVARCHAR(50) NOT NULL,
  vListTable NVARCHAR(100),
  vCaption NVARCHAR(50)
);

CREATE TABLE Sys_Dictionary (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vDictName NVARCHAR(50) NOT NULL,
  vCode NVARCHAR(50),
  vName NVARCHAR(100),
  iOrder INT NOT NULL DEFAULT 0
);

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_Sys_Dictionary_Name')
  CREATE INDEX IX_Sys_Dictionary_Name ON Sys_Dictionary (vDictName, iOrder);

CREATE TABLE Sys_FieldCaption (
  vTable NVARCHAR(100) NOT NULL,
  vField NVARCHAR(50) NOT NULL,
  vCaption NVARCHAR(100),
  bVisible BIT NOT NULL DEFAULT 1,
  iOrder INT NOT NULL DEFAULT 0,
  PRIMARY KEY (vTable, vField)
);

CREATE TABLE Dic_Department (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vDepartCode NVARCHAR(50) NOT NULL UNIQUE,
  vDepartment NVARCHAR(100),
  vParentCode NVARCHAR(50),
  iOrder INT NOT NULL DEFAULT 0
);

-- Outgoing SMS for the gateway: the stored procedure queues one row per number (vMobile, vContent,
-- vSender); the connection's SendSMS queues one row per batch (vMobiles, vText, iCount, ...).
CREATE TABLE Sys_SMSOutbox (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vMobile NVARCHAR(50),
  vContent NVARCHAR(MAX),
  vSender NVARCHAR(50),
  dCreateDate DATETIME DEFAULT GETDATE(),
  vState NVARCHAR(20),
  vResult NVARCHAR(200),
  vMobiles NVARCHAR(MAX),
  vText NVARCHAR(MAX),
  iCount INT,
  vUserCode NVARCHAR(50),
  vSendTime NVARCHAR(50),
  vExtra NVARCHAR(200)
);

-- Call centre -----------------------------------------------------------------------------

CREATE TABLE Sys_DialoraUser (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vUserName NVARCHAR(50),
  CUserName NVARCHAR(50),
  vTelNo NVARCHAR(50),
  vUserType NVARCHAR(10),
  bRecording BIT NOT NULL DEFAULT 0,
  bRegistered BIT NOT NULL DEFAULT 0
);

-- Reports ---------------------------------------------------------------------------------

CREATE TABLE sys_ExcelReports (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vReportType NVARCHAR(50),
  vReportName NVARCHAR(100),
  vDataFileName NVARCHAR(500),
  vFormatFileName NVARCHAR(500),
  imgDatas VARBINARY(MAX),
  imgFormats VARBINARY(MAX)
);

CREATE VIEW view_EXCELReports AS
  SELECT iNo, vReportType, vReportName, vDataFileName, vFormatFileName,
         DATALENGTH(imgDatas) AS iDataSize, DATALENGTH(imgFormats) AS iFormatSize
  FROM sys_ExcelReports;

CREATE TABLE sys_FrReports (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vReportName NVARCHAR(100),
  vLoadType NVARCHAR(50),
  imgFormats VARBINARY(MAX)
);

-- Human resources -------------------------------------------------------------------------

CREATE TABLE HR_Employee (
  iCustomerNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vCode NVARCHAR(50),
  vCustomerName NVARCHAR(50),
  vDepartCode NVARCHAR(50),
  vDepartment NVARCHAR(100),
  vTel NVARCHAR(50),
  vMobile NVARCHAR(50),
  vHousePhone NVARCHAR(50),
  vMail NVARCHAR(100),
  vEmergent NVARCHAR(100),
  vIdentity NVARCHAR(30),
  vIdAddress NVARCHAR(200),
  vAddress NVARCHAR(200),
  vMemo NVARCHAR(MAX),
  vSex NVARCHAR(4),
  vEmpCode NVARCHAR(50),
  dBirthday DATE,
  vMarried NVARCHAR(20),
  vPolity NVARCHAR(20),
  vHometown NVARCHAR(100),
  vHouseholdRegister NVARCHAR(100),
  vKind NVARCHAR(50),
  vPosition NVARCHAR(50),
  vTitle NVARCHAR(50),
  vSource NVARCHAR(50),
  vLanguageLevel NVARCHAR(50),
  fSalary FLOAT,
  vSecure NVARCHAR(50),
  dInDate DATE,
  dOfficial DATE,
  dOutDate DATE,
  vDegree NVARCHAR(20),
  vUniversity NVARCHAR(100),
  vProfessional NVARCHAR(100),
  dGraduate DATE,
  vComputerLevel NVARCHAR(50),
  vOtherSkills NVARCHAR(200),
  dJobStart DATE,
  dJobRecent DATE,
  vRecentPost NVARCHAR(100),
  vRecentPosition NVARCHAR(100),
  vOwner NVARCHAR(50),
  bShare BIT NOT NULL DEFAULT 0,
  vCreator NVARCHAR(50),
  dCreateDate DATETIME DEFAULT GETDATE(),
  vBatchNo NVARCHAR(50),
  iXLSRow INT
);

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_HR_Employee_Depart')
  CREATE INDEX IX_HR_Employee_Depart ON HR_Employee (vDepartCode);

CREATE TABLE HR_Contract (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vCode NVARCHAR(50),
  vDepartCode NVARCHAR(50),
  vDepartment NVARCHAR(100),
  iCustomerNo INT,
  vCustomerName NVARCHAR(50),
  vKind NVARCHAR(50),
  vPosition NVARCHAR(50),
  vOperator NVARCHAR(50),
  fSalary FLOAT,
  dDate DATE,
  dStartDate DATE,
  dEndDate DATE,
  vContractName NVARCHAR(100),
  vContractKind NVARCHAR(50),
  vContractEdition NVARCHAR(50),
  vContractNo NVARCHAR(50),
  fTimeLimit FLOAT,
  vMemo NVARCHAR(MAX),
  vCreator NVARCHAR(50),
  dCreateDate DATETIME DEFAULT GETDATE()
);

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_HR_Contract_Customer')
  CREATE INDEX IX_HR_Contract_Customer ON HR_Contract (iCustomerNo);

CREATE TABLE HR_NoticeSetup (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vKind NVARCHAR(50) NOT NULL,
  vUserName NVARCHAR(500),
  vSigner NVARCHAR(50),
  iLimitDays INT NOT NULL DEFAULT 0,
  bSign BIT NOT NULL DEFAULT 0
);

CREATE TABLE HR_Notice (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vTopic NVARCHAR(200),
  vKind NVARCHAR(50),
  dDate DATETIME,
  iValidity INT NOT NULL DEFAULT 0,
  vText NVARCHAR(MAX),
  iUserNo INT,
  vUserName NVARCHAR(50),
  iLimitDays INT NOT NULL DEFAULT 0,
  bSign BIT NOT NULL DEFAULT 0,
  bShare BIT NOT NULL DEFAULT 1,
  vAllowedUsers NVARCHAR(1000),
  vReader NVARCHAR(MAX),
  vSignState NVARCHAR(20),
  vSigner NVARCHAR(50),
  dSignDate DATETIME,
  vNotion NVARCHAR(1000),
  vCreator NVARCHAR(50),
  dCreateDate DATETIME DEFAULT GETDATE()
);

CREATE TABLE WF_Record (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vCode NVARCHAR(50),
  vKind NVARCHAR(50),
  dDate DATE,
  dDate1 DATETIME,
  dDate2 DATETIME,
  fDays FLOAT,
  vText NVARCHAR(MAX),
  vResult NVARCHAR(500),
  vMemo NVARCHAR(MAX),
  vDepartCode NVARCHAR(50),
  vDepartment NVARCHAR(100),
  vUserName NVARCHAR(50),
  vTakeOver NVARCHAR(500),
  vCreator NVARCHAR(50),
  dCreateDate DATETIME DEFAULT GETDATE(),
  vSignState NVARCHAR(20),
  vSigner NVARCHAR(50),
  dSignDate DATETIME,
  vNotion NVARCHAR(1000)
);

CREATE TABLE HR_AddressList (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vCompany NVARCHAR(200),
  vContact NVARCHAR(50),
  vMobile NVARCHAR(50),
  vTel NVARCHAR(50),
  vMail NVARCHAR(100),
  vDescription NVARCHAR(500),
  vCreator NVARCHAR(50),
  dCreateDate DATETIME DEFAULT GETDATE()
);

-- Customers -------------------------------------------------------------------------------

CREATE TABLE Cust_Customer (
  iCustomerNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vCode NVARCHAR(50),
  vCustomerName NVARCHAR(200),
  vContact NVARCHAR(50),
  vTel NVARCHAR(100),
  vMobile NVARCHAR(100),
  vFax NVARCHAR(50),
  vMail NVARCHAR(100),
  vAddress NVARCHAR(200),
  vDepartCode NVARCHAR(50),
  vDepartment NVARCHAR(100),
  vMemo NVARCHAR(MAX),
  vOwner NVARCHAR(50),
  bShare BIT NOT NULL DEFAULT 0,
  vCreator NVARCHAR(50),
  dCreateDate DATETIME DEFAULT GETDATE(),
  vBatchNo NVARCHAR(50),
  iXLSRow INT
);

-- Documents -------------------------------------------------------------------------------

CREATE TABLE Doc_FTP (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vMainkind NVARCHAR(50),
  vTableName NVARCHAR(100),
  vKeyField NVARCHAR(50),
  vNameField NVARCHAR(50),
  iCustomerNo INT,
  vCustomerName NVARCHAR(200),
  vKind NVARCHAR(50),
  vTopic NVARCHAR(200),
  vFileName NVARCHAR(200),
  vMemo NVARCHAR(MAX),
  dDate DATE,
  vVersion NVARCHAR(50),
  bShare BIT NOT NULL DEFAULT 0,
  vCreator NVARCHAR(50),
  dCreateDate DATETIME DEFAULT GETDATE()
);

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_Doc_FTP_Owner')
  CREATE INDEX IX_Doc_FTP_Owner ON Doc_FTP (vTableName, iCustomerNo);

CREATE VIEW View_Doc_FTP AS
  SELECT iNo, vMainkind, vTableName, vKeyField, vNameField, iCustomerNo, vCustomerName, vKind,
         vTopic, vFileName, vMemo, dDate, vVersion, bShare, vCreator, dCreateDate
  FROM Doc_FTP;

CREATE TABLE Dic_documentkind (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vDocumentkind NVARCHAR(50) NOT NULL,
  vMainKind NVARCHAR(50),
  iOrder INT NOT NULL DEFAULT 0
);

CREATE TABLE Sys_ClientUpdate (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vFilePath NVARCHAR(500),
  vFileName NVARCHAR(200),
  vDepartment NVARCHAR(100),
  dFileDate DATETIME,
  vMemo NVARCHAR(500),
  vOwner NVARCHAR(50),
  imgFile VARBINARY(MAX)
);

CREATE VIEW View_Sys_ClientUpdate AS
  SELECT iNo, vFilePath, vFileName, vDepartment, dFileDate, vMemo, vOwner,
         DATALENGTH(imgFile) AS iFileSize
  FROM Sys_ClientUpdate;

-- Import and export -----------------------------------------------------------------------

CREATE TABLE Sys_IO (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vReceiptType NVARCHAR(10) NOT NULL,
  vCode NVARCHAR(50),
  vType NVARCHAR(100) NOT NULL,
  vAllowedUsers NVARCHAR(1000),
  vAllowedGroups NVARCHAR(1000),
  vTable NVARCHAR(100) NOT NULL,
  vKeyField NVARCHAR(50) NOT NULL,
  vCheckField NVARCHAR(50),
  vPreSQL NVARCHAR(MAX),
  vTargetTable NVARCHAR(100),
  vCompleteSQL NVARCHAR(MAX),
  vFinalSQL NVARCHAR(MAX),
  vMemo NVARCHAR(500)
);

CREATE TABLE Sys_RecordIO (
  iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  vType NVARCHAR(100),
  vReceiptType NVARCHAR(10),
  vTable NVARCHAR(100),
  iCount INT NOT NULL DEFAULT 0,
  vUserName NVARCHAR(50),
  dDate DATETIME DEFAULT GETDATE()
);

-- SMS -------------------------------------------------------------------------------------
-- Queues one outbox row per number of @pMobiles (numbers each followed by ","; blanks and empty
-- entries are skipped), in one statement so that a batch is queued whole or not at all; a number
-- too long for vMobile refuses the batch with the same message as on the other databases.
-- @pCount, the caller's own count, is not trusted. No result set, as on the other databases.
-- A company may put its own procedure of this name in place (one that talks to its gateway), so
-- it is only created when missing. GO ends the statement.

IF OBJECT_ID(N'SP_SendSMS_Mobile', N'P') IS NULL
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
END')
GO
