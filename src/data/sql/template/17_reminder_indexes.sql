-- The daily reminder reads a few weeks of the branch's consumed items (the index carries
-- what its join needs, so no table row is read) and the cars due within days.
CREATE INDEX IF NOT EXISTS member_consumption_chain_time_items ON Member_Consumption (Chain_ID, Date_Time)
    INCLUDE (zt, T_ID, Member_ID);
CREATE INDEX IF NOT EXISTS m_carbasic_insurance ON M_CarBasic (InsuranceDate);
CREATE INDEX IF NOT EXISTS m_carbasic_censor ON M_CarBasic (CensorDate);
