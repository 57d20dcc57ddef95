-- Moves a member and everything recorded under the member to a new card number, so that
-- no row stays behind under the old one.
DROP FUNCTION IF EXISTS p_Update_MemberChange;
GO
CREATE FUNCTION p_Update_MemberChange(a_Old_ID text, a_New_ID text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE Member SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE Member_Account SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE Member_Account_FKJL SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE Member_Package SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE Member_Photo SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE M_CarBasic SET M_ID = a_New_ID WHERE M_ID = a_Old_ID;
    UPDATE Member_Consumption SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE Member_Integral SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE Member_Remind SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE StaffTC SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE StaffTC_QK SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE TempSave_Consumption SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    UPDATE Reservation SET Member_ID = a_New_ID WHERE Member_ID = a_Old_ID;
    -- Members this one introduced.
    UPDATE Member SET jsr_id = a_New_ID WHERE jsr_id = a_Old_ID;
END;
$$;
GO
