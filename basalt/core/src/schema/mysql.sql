-- Tables, views and indexes of the company database, MySQL/MariaDB dialect.
-- Every statement ends with ";" at the end of a line. The installer runs each one only for what
-- is missing, so the file may be run against a database of any age: it adds missing tables,
-- views and indexes, and missing plain columns of existing tables (see schema.cpp).
-- Keep one column per line inside CREATE TABLE: the installer reads those lines.
-- Column prefixes tell the type: v text, i integer, f float, d date/date-time, b boolean,
-- img binary content.

-- Framework -------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Sys_SchemaVersion (
  iVersion INT NOT NULL PRIMARY KEY,
  dInstalled DATETIME,
  vMemo VARCHAR(200)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS Sys_User (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vLogin VARCHAR(50) NOT NULL UNIQUE,
  vName VARCHAR(50),
  vPasswordHash VARCHAR(200),
  vDepartCode VARCHAR(50),
  vGroups VARCHAR(500),
  vMobile VARCHAR(50),
  vEmail VARCHAR(100),
  bAdmin BOOLEAN NOT NULL DEFAULT 0,
  bDisabled BOOLEAN NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS Sys_Right (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vPrincipal VARCHAR(50) NOT NULL,
  bGroup BOOLEAN NOT NULL DEFAULT 0,
  vMenuPath VARCHAR(100) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE INDEX IF NOT EXISTS IX_Sys_Right_Principal ON Sys_Right (vPrincipal, vMenuPath);

CREATE TABLE IF NOT EXISTS Sys_Options (
  vName VARCHAR(50) NOT NULL PRIMARY KEY,
  vValue VARCHAR(1000),
  vMemo VARCHAR(200)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS Sys_Numbering (
  vKind VARCHAR(50) NOT NULL PRIMARY KEY,
  vPrefix VARCHAR(20),
  iNext INT NOT NULL DEFAULT 1,
  iWidth INT NOT NULL DEFAULT 4,
  vDateFormat VARCHAR(20)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS Sys_DocKind (
  vDocKind VARCHAR(50) NOT NULL PRIMARY KEY,
  vTable VARCHAR(100) NOT NULL,
  vKeyField VARCHAR(50) NOT NULL,
  vListTable VARCHAR(100),
  vCaption VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS Sys_Dictionary (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vDictName VARCHAR(50) NOT NULL,
  vCode VARCHAR(50),
  vName VARCHAR(100),
  iOrder INT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE INDEX IF NOT EXISTS IX_Sys_Dictionary_Name ON Sys_Dictionary (vDictName, iOrder);

CREATE TABLE IF NOT EXISTS Sys_FieldCaption (
  vTable VARCHAR(100) NOT NULL,
  vField VARCHAR(50) NOT NULL,
  vCaption VARCHAR(100),
  bVisible BOOLEAN NOT NULL DEFAULT 1,
  iOrder INT NOT NULL DEFAULT 0,
  PRIMARY KEY (vTable, vField)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS Dic_Department (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vDepartCode VARCHAR(50) NOT NULL UNIQUE,
  vDepartment VARCHAR(100),
  vParentCode VARCHAR(50),
  iOrder INT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Outgoing SMS for the gateway: the stored procedure queues one row per number (vMobile, vContent,
-- vSender); the connection's SendSMS queues one row per batch (vMobiles, vText, iCount, ...).
CREATE TABLE IF NOT EXISTS Sys_SMSOutbox (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vMobile VARCHAR(50),
  vContent TEXT,
  vSender VARCHAR(50),
  dCreateDate DATETIME DEFAULT CURRENT_TIMESTAMP,
  vState VARCHAR(20),
  vResult VARCHAR(200),
  vMobiles TEXT,
  vText TEXT,
  iCount INT,
  vUserCode VARCHAR(50),
  vSendTime VARCHAR(50),
  vExtra VARCHAR(200)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Call centre -----------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Sys_DialoraUser (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vUserName VARCHAR(50),
  CUserName VARCHAR(50),
  vTelNo VARCHAR(50),
  vUserType VARCHAR(10),
  bRecording BOOLEAN NOT NULL DEFAULT 0,
  bRegistered BOOLEAN NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Reports ---------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS sys_ExcelReports (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vReportType VARCHAR(50),
  vReportName VARCHAR(100),
  vDataFileName VARCHAR(500),
  vFormatFileName VARCHAR(500),
  imgDatas LONGBLOB,
  imgFormats LONGBLOB
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE VIEW IF NOT EXISTS view_EXCELReports AS
  SELECT iNo, vReportType, vReportName, vDataFileName, vFormatFileName,
         OCTET_LENGTH(imgDatas) AS iDataSize, OCTET_LENGTH(imgFormats) AS iFormatSize
  FROM sys_ExcelReports;

CREATE TABLE IF NOT EXISTS sys_FrReports (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vReportName VARCHAR(100),
  vLoadType VARCHAR(50),
  imgFormats LONGBLOB
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Human resources -------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS HR_Employee (
  iCustomerNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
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
  fSalary DOUBLE,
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
  dCreateDate DATETIME DEFAULT CURRENT_TIMESTAMP,
  vBatchNo VARCHAR(50),
  iXLSRow INT
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE INDEX IF NOT EXISTS IX_HR_Employee_Depart ON HR_Employee (vDepartCode);

CREATE TABLE IF NOT EXISTS HR_Contract (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vCode VARCHAR(50),
  vDepartCode VARCHAR(50),
  vDepartment VARCHAR(100),
  iCustomerNo INT,
  vCustomerName VARCHAR(50),
  vKind VARCHAR(50),
  vPosition VARCHAR(50),
  vOperator VARCHAR(50),
  fSalary DOUBLE,
  dDate DATE,
  dStartDate DATE,
  dEndDate DATE,
  vContractName VARCHAR(100),
  vContractKind VARCHAR(50),
  vContractEdition VARCHAR(50),
  vContractNo VARCHAR(50),
  fTimeLimit DOUBLE,
  vMemo TEXT,
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE INDEX IF NOT EXISTS IX_HR_Contract_Customer ON HR_Contract (iCustomerNo);

CREATE TABLE IF NOT EXISTS HR_NoticeSetup (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vKind VARCHAR(50) NOT NULL,
  vUserName VARCHAR(500),
  vSigner VARCHAR(50),
  iLimitDays INT NOT NULL DEFAULT 0,
  bSign BOOLEAN NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS HR_Notice (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vTopic VARCHAR(200),
  vKind VARCHAR(50),
  dDate DATETIME,
  iValidity INT NOT NULL DEFAULT 0,
  vText TEXT,
  iUserNo INT,
  vUserName VARCHAR(50),
  iLimitDays INT NOT NULL DEFAULT 0,
  bSign BOOLEAN NOT NULL DEFAULT 0,
  bShare BOOLEAN NOT NULL DEFAULT 1,
  vAllowedUsers VARCHAR(1000),
  vReader TEXT,
  vSignState VARCHAR(20),
  vSigner VARCHAR(50),
  dSignDate DATETIME,
  vNotion VARCHAR(1000),
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS WF_Record (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vCode VARCHAR(50),
  vKind VARCHAR(50),
  dDate DATE,
  dDate1 DATETIME,
  dDate2 DATETIME,
  fDays DOUBLE,
  vText TEXT,
  vResult VARCHAR(500),
  vMemo TEXT,
  vDepartCode VARCHAR(50),
  vDepartment VARCHAR(100),
  vUserName VARCHAR(50),
  vTakeOver VARCHAR(500),
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT CURRENT_TIMESTAMP,
  vSignState VARCHAR(20),
  vSigner VARCHAR(50),
  dSignDate DATETIME,
  vNotion VARCHAR(1000)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS HR_AddressList (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vCompany VARCHAR(200),
  vContact VARCHAR(50),
  vMobile VARCHAR(50),
  vTel VARCHAR(50),
  vMail VARCHAR(100),
  vDescription VARCHAR(500),
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Customers -------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Cust_Customer (
  iCustomerNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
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
  dCreateDate DATETIME DEFAULT CURRENT_TIMESTAMP,
  vBatchNo VARCHAR(50),
  iXLSRow INT
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Documents -------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Doc_FTP (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vMainkind VARCHAR(50),
  vTableName VARCHAR(100),
  vKeyField VARCHAR(50),
  vNameField VARCHAR(50),
  iCustomerNo INT,
  vCustomerName VARCHAR(200),
  vKind VARCHAR(50),
  vTopic VARCHAR(200),
  vFileName VARCHAR(200),
  vMemo TEXT,
  dDate DATE,
  vVersion VARCHAR(50),
  bShare BOOLEAN NOT NULL DEFAULT 0,
  vCreator VARCHAR(50),
  dCreateDate DATETIME DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE INDEX IF NOT EXISTS IX_Doc_FTP_Owner ON Doc_FTP (vTableName, iCustomerNo);

CREATE VIEW IF NOT EXISTS View_Doc_FTP AS
  SELECT iNo, vMainkind, vTableName, vKeyField, vNameField, iCustomerNo, vCustomerName, vKind,
         vTopic, vFileName, vMemo, dDate, vVersion, bShare, vCreator, dCreateDate
  FROM Doc_FTP;

CREATE TABLE IF NOT EXISTS Dic_documentkind (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vDocumentkind VARCHAR(50) NOT NULL,
  vMainKind VARCHAR(50),
  iOrder INT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS Sys_ClientUpdate (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vFilePath VARCHAR(500),
  vFileName VARCHAR(200),
  vDepartment VARCHAR(100),
  dFileDate DATETIME,
  vMemo VARCHAR(500),
  vOwner VARCHAR(50),
  imgFile LONGBLOB
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE VIEW IF NOT EXISTS View_Sys_ClientUpdate AS
  SELECT iNo, vFilePath, vFileName, vDepartment, dFileDate, vMemo, vOwner,
         OCTET_LENGTH(imgFile) AS iFileSize
  FROM Sys_ClientUpdate;

-- Import and export -----------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Sys_IO (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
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
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS Sys_RecordIO (
  iNo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vType VARCHAR(100),
  vReceiptType VARCHAR(10),
  vTable VARCHAR(100),
  iCount INT NOT NULL DEFAULT 0,
  vUserName VARCHAR(50),
  dDate DATETIME DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- SMS -------------------------------------------------------------------------------------
-- Queues one outbox row per number of pMobiles (numbers each followed by ","; blanks and empty
-- entries are skipped). pCount, the caller's own count of the batch, is not trusted: the rows
-- queued are what the gateway will send. A number too long for vMobile refuses the whole batch
-- before any row is written, so that a failed batch never leaves half of it to be sent twice.
-- No result set: callers reach it through a prepared CALL, whose result sets the Qt driver
-- cannot read (and would leave the connection out of step).
-- A company may put its own procedure of this name in place (one that talks to its gateway), so
-- it is only created when missing.

DELIMITER $$

CREATE PROCEDURE IF NOT EXISTS SP_SendSMS_Mobile(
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
END$$

DELIMITER ;
