-- One car of a member.
CREATE OR REPLACE FUNCTION p_Insert_CarBasic(
    a_M_CarNO text, a_CarType text, a_EngineNO text, a_ShelfNO text, a_ProduceDate text, a_Mileage text,
    a_InsuranceDate text, a_CensorDate text, a_bz text, a_M_ID text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO M_CarBasic (M_CarNO, CarType, EngineNO, ShelfNO, ProduceDate, Mileage, InsuranceDate,
                            CensorDate, bz, M_ID)
    VALUES (coalesce(a_M_CarNO, ''), coalesce(a_CarType, ''), coalesce(a_EngineNO, ''), coalesce(a_ShelfNO, ''),
            coalesce(a_ProduceDate, ''), coalesce(a_Mileage, ''), coalesce(a_InsuranceDate, ''),
            coalesce(a_CensorDate, ''), coalesce(a_bz, ''), coalesce(a_M_ID, ''));
END;
$$;
