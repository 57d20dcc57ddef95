-- The branch's date ranges of consumed items are served by this one index; the plain
-- (Chain_ID, Date_Time) index it replaces only misled the planner into reading table rows.
DROP INDEX IF EXISTS member_consumption_chain_id_time;
-- The daily reminder reads a few weeks of the branch's consumed items (the index carries
-- what its join needs, so no table row is read) and the cars due within days.
CREATE INDEX IF NOT EXISTS member_consumption_chain_time_items ON Member_Consumption (Chain_ID, Date_Time)
    INCLUDE (zt, T_ID, Member_ID);
CREATE INDEX IF NOT EXISTS m_carbasic_insurance ON M_CarBasic (InsuranceDate);
CREATE INDEX IF NOT EXISTS m_carbasic_censor ON M_CarBasic (CensorDate);
