-- Suppliers; step 9.
CREATE TABLE ProvideBasic (
    Provide_id varchar(50) PRIMARY KEY,
    Provide_Name varchar(200) DEFAULT '',
    Provide_NameShort varchar(200) DEFAULT '',
    Provide_Linkman varchar(50) DEFAULT '',
    Provide_Tel varchar(50) DEFAULT '',
    Provide_Address varchar(250) DEFAULT '',
    Provide_Money numeric(19,4) DEFAULT 0,
    Provide_BZ varchar(200) DEFAULT '',
    Provide_Stop smallint DEFAULT 0,
    Provide_Qcje numeric(19,4) DEFAULT 0   -- opening balance
)
