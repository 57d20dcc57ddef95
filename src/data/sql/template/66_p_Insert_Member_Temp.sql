-- A prospective member: id 0 adds one; otherwise the prospect of that id gets the new
-- details (the day it was added and its branch stay).
CREATE OR REPLACE FUNCTION p_Insert_Member_Temp(
    a_Member_Name text, a_Member_Name_Code text, a_Member_Tel text, a_Member_Add text, a_Staff_Name text,
    a_bz text, a_Member_JoinDate text, a_Chain_ID text, a_id integer)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF coalesce(a_id, 0) = 0 THEN
        INSERT INTO Member_Temp (Member_Name, Member_Name_Code, Member_Tel, Member_Add, Staff_Name, bz,
                                 Member_JoinDate, Chain_ID)
        VALUES (coalesce(a_Member_Name, ''), coalesce(a_Member_Name_Code, ''), coalesce(a_Member_Tel, ''),
                coalesce(a_Member_Add, ''), coalesce(a_Staff_Name, ''), coalesce(a_bz, ''),
                coalesce(a_Member_JoinDate, ''), coalesce(a_Chain_ID, ''));
    ELSE
        UPDATE Member_Temp t
           SET Member_Name = coalesce(a_Member_Name, ''), Member_Name_Code = coalesce(a_Member_Name_Code, ''),
               Member_Tel = coalesce(a_Member_Tel, ''), Member_Add = coalesce(a_Member_Add, ''),
               Staff_Name = coalesce(a_Staff_Name, ''), bz = coalesce(a_bz, '')
         WHERE t.id = a_id;
    END IF;
END;
$$;
