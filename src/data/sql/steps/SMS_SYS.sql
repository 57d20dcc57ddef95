-- SMS gateway account and the automatic message switches (one row); step 5.
-- Net, dhjf, dhjf_nr and Auto_dl come with step 12.
CREATE TABLE SMS_SYS (
    SMS_Name varchar(100) DEFAULT '',
    SMS_Pass varchar(50) DEFAULT '',       -- enciphered
    hysr smallint DEFAULT 0,               -- birthday greeting
    hysr_nr text DEFAULT '',
    hyjf smallint DEFAULT 0,               -- payment
    hyjf_nr text DEFAULT '',
    hyxf smallint DEFAULT 0,               -- sale
    hyxf_nr text DEFAULT ''
)
