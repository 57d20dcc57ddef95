-- The statistics and report lists read date ranges of the ledger tables, written as
-- ranges on the date text (the first ten characters between two days), with the
-- operator of a shift, the branch or the member in front.
CREATE INDEX IF NOT EXISTS member_account_fkjl_user_time ON Member_Account_FKJL (U_Name, Date_Time);
CREATE INDEX IF NOT EXISTS member_account_fkjl_chain_time ON Member_Account_FKJL (Chain_ID, Date_Time);
CREATE INDEX IF NOT EXISTS member_account_user_time ON Member_Account (U_Name, Date_Time);
CREATE INDEX IF NOT EXISTS member_account_chain_time ON Member_Account (Chain_Name, Date_Time);
CREATE INDEX IF NOT EXISTS member_consumption_user_time ON Member_Consumption (U_name, Date_Time);
CREATE INDEX IF NOT EXISTS member_consumption_chain_time ON Member_Consumption (Chain_Name, Date_Time);
CREATE INDEX IF NOT EXISTS member_consumption_member_time ON Member_Consumption (Member_ID, Date_Time);
-- The commission lines and one staff member's lines list newest first: each index gives
-- the first page from the newest line of the period without sorting the period's lines;
-- the lines' date ranges take the first. It replaces the index on the date alone.
DROP INDEX IF EXISTS stafftc_time;
CREATE INDEX IF NOT EXISTS stafftc_newest ON StaffTC (Date_Time DESC NULLS FIRST, id DESC);
CREATE INDEX IF NOT EXISTS stafftc_staff_newest ON StaffTC (Staff_name, Date_Time DESC NULLS FIRST, id DESC);
CREATE INDEX IF NOT EXISTS member_join_date ON Member (Member_JoinDate);
CREATE INDEX IF NOT EXISTS u_jbtj_chain_end ON U_Jbtj (Chain_ID, Rq_End);
-- The shift history lists newest first.
CREATE INDEX IF NOT EXISTS u_jbtj_newest ON U_Jbtj (Rq_Begin DESC NULLS FIRST, id DESC);
-- The stock movement query (newest first) and the purchase statistics read a range of days.
CREATE INDEX IF NOT EXISTS stockchange_time ON StockChange (Date_Time);
