-- Rewrites a member's own details. Balance, card type, staff, total spent, branch and
-- join date are only ever changed by their own paths, so the values passed are ignored.
DROP FUNCTION IF EXISTS p_Update_Member;
GO
CREATE FUNCTION p_Update_Member(
    a_Member_ID text, a_Member_Name text, a_Member_Name_Code text, a_Member_Add text,
    a_Member_Birthday text, a_Member_Birthday_zt integer, a_Member_Integral integer, a_Member_zt integer,
    a_Member_Tel text, a_Member_EndDate text, a_Member_Money numeric, a_Member_Card_Type text,
    a_Member_Staff text, a_Member_Skin text, a_Member_Nursing text, a_Member_bz text,
    a_Member_xfje numeric, a_Chain_ID text, a_Chain_Name text, a_Member_U_ID text,
    a_Member_Pass text, a_Member_JoinDate text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE Member m
       SET Member_Name = coalesce(a_Member_Name, ''),
           Member_Name_Code = coalesce(a_Member_Name_Code, ''),
           Member_Add = coalesce(a_Member_Add, ''),
           Member_Birthday = coalesce(a_Member_Birthday, ''),
           Member_Birthday_zt = coalesce(a_Member_Birthday_zt, 0),
           Member_Integral = coalesce(a_Member_Integral, 0),
           Member_zt = coalesce(a_Member_zt, 0),
           Member_Tel = coalesce(a_Member_Tel, ''),
           Member_EndDate = coalesce(a_Member_EndDate, ''),
           Member_Skin = coalesce(a_Member_Skin, ''),
           Member_Nursing = coalesce(a_Member_Nursing, ''),
           Member_bz = coalesce(a_Member_bz, ''),
           Member_U_ID = coalesce(a_Member_U_ID, ''),
           Member_Pass = coalesce(a_Member_Pass, '')
     WHERE m.Member_ID = a_Member_ID;
END;
$$;
GO
