-- Tables, views and indexes of the company database, SQLite dialect.
-- Every statement ends with ";" at the end of a line. The installer runs each one only for what
-- is missing, so the file may be run against a database of any age: it adds missing tables,
-- views and indexes, and missing plain columns of existing tables (see schema.cpp).
-- Keep one column per line inside CREATE TABLE: the installer reads those lines.
-- Column prefixes tell the type: v text, i integer, f float, d date/date-time, b boolean,
-- img binary content. Dates are stored as ISO text.

-- Framework -------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Sys_SchemaVersion (
  iVersion INTEGER NOT NULL PRIMARY KEY,
  dInstalled DATETIME,
  vMemo VARCHAR(200)
);

CREATE TABLE IF NOT EXISTS Sys_User (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vLogin VARCHAR(50) NOT NULL UNIQUE,
  vName VARCHAR(50),
  vPasswordHash VARCHAR(200),
  vDepartCode VARCHAR(50),
  vGroups VARCHAR(500),
  vMobile VARCHAR(50),
  vEmail VARCHAR(100),
  bAdmin BOOLEAN NOT NULL DEFAULT 0,
  bDisabled BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS Sys_Right (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vPrincipal VARCHAR(50) NOT NULL,
  bGroup BOOLEAN NOT NULL DEFAULT 0,
  vMenuPath VARCHAR(100) NOT NULL
);

CREATE INDEX IF NOT EXISTS IX_Sys_Right_Principal ON Sys_Right (vPrincipal, vMenuPath);

CREATE TABLE IF NOT EXISTS Sys_Options (
  vName VARCHAR(50) NOT NULL PRIMARY KEY,
  vValue VARCHAR(1000),
  vMemo VARCHAR(200)
);

CREATE TABLE IF NOT EXISTS Sys_Numbering (
  vKind VARCHAR(50) NOT NULL PRIMARY KEY,
  vPrefix VARCHAR(20),
  iNext INTEGER NOT NULL DEFAULT 1,
  iWidth INTEGER NOT NULL DEFAULT 4,
  vDateFormat VARCHAR(20)
);

CREATE TABLE IF NOT EXISTS Sys_DocKind (
  vDocKind VARCHAR(50) NOT NULL PRIMARY KEY,
  vTable VARCHAR(100) NOT NULL,
  vKeyField VARCHAR(50) NOT NULL,
  vListTable VARCHAR(100),
  vCaption VARCHAR(50)
);

CREATE TABLE IF NOT EXISTS Sys_Dictionary (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vDictName VARCHAR(50) NOT NULL,
  vCode VARCHAR(50),
  vName VARCHAR(100),
  iOrder INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX IF NOT EXISTS IX_Sys_Dictionary_Name ON Sys_Dictionary (vDictName, iOrder);

CREATE TABLE IF NOT EXISTS Sys_FieldCaption (
  vTable VARCHAR(100) NOT NULL,
  vField VARCHAR(50) NOT NULL,
  vCaption VARCHAR(100),
  bVisible BOOLEAN NOT NULL DEFAULT 1,
  iOrder INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (vTable, vField)
);

CREATE TABLE IF NOT EXISTS Dic_Department (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vDepartCode VARCHAR(50) NOT NULL UNIQUE,
  vDepartment VARCHAR(100),
  vParentCode VARCHAR(50),
  iOrder INTEGER NOT NULL DEFAULT 0
);

-- Outgoing SMS for the gateway: the stored procedure queues one row per number (vMobile, vContent,
-- vSender); the connection's SendSMS queues one row per batch (vMobiles, vText, iCount, ...).
CREATE TABLE IF NOT EXISTS Sys_SMSOutbox (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vMobile VARCHAR(50),
  vContent TEXT,
  vSender VARCHAR(50),
  dCreateDate DATETIME DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
  vState VARCHAR(20),
  vResult VARCHAR(200),
  vMobiles TEXT,
  vText TEXT,
  iCount INTEGER,
  vUserCode VARCHAR(50),
  vSendTime VARCHAR(50),
  vExtra VARCHAR(200)
);

-- Call centre -----------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Sys_DialoraUser (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vUserName VARCHAR(50),
  CUserName VARCHAR(50),
  vTelNo VARCHAR(50),
  vUserType VARCHAR(10),
  bRecording BOOLEAN NOT NULL DEFAULT 0,
  bRegistered BOOLEAN NOT NULL DEFAULT 0
);

-- Reports ---------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS sys_ExcelReports (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vReportType VARCHAR(50),
  vReportName VARCHAR(100),
  vDataFileName VARCHAR(500),
  vFormatFileName VARCHAR(500),
  imgDatas BLOB,
  imgFormats BLOB
);

CREATE VIEW IF NOT EXISTS view_EXCELReports AS
  SELECT iNo, vReportType, vReportName, vDataFileName, vFormatFileName,
         length(imgDatas) AS iDataSize, length(imgFormats) AS iFormatSize
  FROM sys_ExcelReports;

CREATE TABLE IF NOT EXISTS sys_FrReports (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vReportName VARCHAR(100),
  vLoadType VARCHAR(50),
  imgFormats BLOB
);

-- Human resources -------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS HR_Employee (
  iCustomerNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vCode VARCHAR(50),
  vCustomerName VARCHAR(50),
  vDepartCode VARCHAR(50),
  vDepartment VARCHAR(100),
  vTel VARCHAR(50),
  vMobile VARCHAR(50),
  vHousePhone VARCHAR(50),
  vMail VARCHAR(100),
  vEmergent VARCHAR(100),
  vIdentity VARCHAR(30),
  vIdAddress VARCHAR(200),
  vAddress VARCHAR(200),
  vMemo TEXT,
  vSex VARCHAR(4),
  vEmpCode VARCHAR(50),
  dBirthday DATE,
  vMarried VARCHAR(20),
  vPolity VARCHAR(20),
  vHometown VARCHAR(100),
  vHouseholdRegister VARCHAR(100),
  vKind VARCHAR(50),
  vPosition VARCHAR(50),
  vTitle VARCHAR(50),
  vSource VARCHAR(50),
  vLanguageLevel VARCHAR(50),
  fSalary REAL,
  vSecure VARCHAR(50),
  dInDate DATE,
  dOfficial DATE,
  dOutDate DATE,
  vDegree VARCHAR(20),
  vUniversity VARCHAR(100),
  vProfessional VARCHAR(100),
  dGraduate DATE,
  vComputerLevel VARCHAR(50),
  vOtherSkills VARCHAR(200),
  dJobStart DATE,
  dJobRecent DATE,
  vRecentPost VARCHAR(100),
  vRecentPosition VARCHAR(100),
  vOwner VARCHAR(50),
  bShare BOOLEAN NOT NULL DEFAULT 0,
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
  vBatchNo VARCHAR(50),
  iXLSRow INTEGER
);

CREATE INDEX IF NOT EXISTS IX_HR_Employee_Depart ON HR_Employee (vDepartCode);

CREATE TABLE IF NOT EXISTS HR_Contract (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vCode VARCHAR(50),
  vDepartCode VARCHAR(50),
  vDepartment VARCHAR(100),
  iCustomerNo INTEGER,
  vCustomerName VARCHAR(50),
  vKind VARCHAR(50),
  vPosition VARCHAR(50),
  vOperator VARCHAR(50),
  fSalary REAL,
  dDate DATE,
  dStartDate DATE,
  dEndDate DATE,
  vContractName VARCHAR(100),
  vContractKind VARCHAR(50),
  vContractEdition VARCHAR(50),
  vContractNo VARCHAR(50),
  fTimeLimit REAL,
  vMemo TEXT,
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);

CREATE INDEX IF NOT EXISTS IX_HR_Contract_Customer ON HR_Contract (iCustomerNo);

CREATE TABLE IF NOT EXISTS HR_NoticeSetup (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vKind VARCHAR(50) NOT NULL,
  vUserName VARCHAR(500),
  vSigner VARCHAR(50),
  iLimitDays INTEGER NOT NULL DEFAULT 0,
  bSign BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS HR_Notice (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vTopic VARCHAR(200),
  vKind VARCHAR(50),
  dDate DATETIME,
  iValidity INTEGER NOT NULL DEFAULT 0,
  vText TEXT,
  iUserNo INTEGER,
  vUserName VARCHAR(50),
  iLimitDays INTEGER NOT NULL DEFAULT 0,
  bSign BOOLEAN NOT NULL DEFAULT 0,
  bShare BOOLEAN NOT NULL DEFAULT 1,
  vAllowedUsers VARCHAR(1000),
  vReader TEXT,
  vSignState VARCHAR(20),
  vSigner VARCHAR(50),
  dSignDate DATETIME,
  vNotion VARCHAR(1000),
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);

CREATE TABLE IF NOT EXISTS WF_Record (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vCode VARCHAR(50),
  vKind VARCHAR(50),
  dDate DATE,
  dDate1 DATETIME,
  dDate2 DATETIME,
  fDays REAL,
  vText TEXT,
  vResult VARCHAR(500),
  vMemo TEXT,
  vDepartCode VARCHAR(50),
  vDepartment VARCHAR(100),
  vUserName VARCHAR(50),
  vTakeOver VARCHAR(500),
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
  vSignState VARCHAR(20),
  vSigner VARCHAR(50),
  dSignDate DATETIME,
  vNotion VARCHAR(1000)
);

CREATE TABLE IF NOT EXISTS HR_AddressList (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vCompany VARCHAR(200),
  vContact VARCHAR(50),
  vMobile VARCHAR(50),
  vTel VARCHAR(50),
  vMail VARCHAR(100),
  vDescription VARCHAR(500),
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);

-- Customers -------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Cust_Customer (
  iCustomerNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vCode VARCHAR(50),
  vCustomerName VARCHAR(200),
  vContact VARCHAR(50),
  vTel VARCHAR(100),
  vMobile VARCHAR(100),
  vFax VARCHAR(50),
  vMail VARCHAR(100),
  vAddress VARCHAR(200),
  vDepartCode VARCHAR(50),
  vDepartment VARCHAR(100),
  vMemo TEXT,
  vOwner VARCHAR(50),
  bShare BOOLEAN NOT NULL DEFAULT 0,
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
  vBatchNo VARCHAR(50),
  iXLSRow INTEGER
);

-- Documents -------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Doc_FTP (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vMainkind VARCHAR(50),
  vTableName VARCHAR(100),
  vKeyField VARCHAR(50),
  vNameField VARCHAR(50),
  iCustomerNo INTEGER,
  vCustomerName VARCHAR(200),
  vKind VARCHAR(50),
  vTopic VARCHAR(200),
  vFileName VARCHAR(200),
  vMemo TEXT,
  dDate DATE,
  vVersion VARCHAR(50),
  bShare BOOLEAN NOT NULL DEFAULT 0,
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);

CREATE INDEX IF NOT EXISTS IX_Doc_FTP_Owner ON Doc_FTP (vTableName, iCustomerNo);

CREATE VIEW IF NOT EXISTS View_Doc_FTP AS
  SELECT iNo, vMainkind, vTableName, vKeyField, vNameField, iCustomerNo, vCustomerName, vKind,
         vTopic, vFileName, vMemo, dDate, vVersion, bShare, vCreator, dCreateDate
  FROM Doc_FTP;

CREATE TABLE IF NOT EXISTS Dic_documentkind (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vDocumentkind VARCHAR(50) NOT NULL,
  vMainKind VARCHAR(50),
  iOrder INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS Sys_ClientUpdate (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vFilePath VARCHAR(500),
  vFileName VARCHAR(200),
  vDepartment VARCHAR(100),
  dFileDate DATETIME,
  vMemo VARCHAR(500),
  vOwner VARCHAR(50),
  imgFile BLOB
);

CREATE VIEW IF NOT EXISTS View_Sys_ClientUpdate AS
  SELECT iNo, vFilePath, vFileName, vDepartment, dFileDate, vMemo, vOwner,
         length(imgFile) AS iFileSize
  FROM Sys_ClientUpdate;

-- Import and export -----------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Sys_IO (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vReceiptType VARCHAR(10) NOT NULL,
  vCode VARCHAR(50),
  vType VARCHAR(100) NOT NULL,
  vAllowedUsers VARCHAR(1000),
  vAllowedGroups VARCHAR(1000),
  vTable VARCHAR(100) NOT NULL,
  vKeyField VARCHAR(50) NOT NULL,
  vCheckField VARCHAR(50),
  vPreSQL TEXT,
  vTargetTable VARCHAR(100),
  vCompleteSQL TEXT,
  vFinalSQL TEXT,
  vMemo VARCHAR(500)
);

CREATE TABLE IF NOT EXISTS Sys_RecordIO (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  vType VARCHAR(100),
  vReceiptType VARCHAR(10),
  vTable VARCHAR(100),
  iCount INTEGER NOT NULL DEFAULT 0,
  vUserName VARCHAR(50),
  dDate DATETIME DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);
