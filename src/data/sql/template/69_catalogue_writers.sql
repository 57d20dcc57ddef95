-- Insert and update of the catalogue items: products, services, packages and staff.
-- A duplicate code fails on the table's key, which the callers report.

CREATE OR REPLACE FUNCTION p_Insert_Product(
    a_P_ID text, a_P_Name text, a_P_Name_Code text, a_P_TM text, a_Product_Lb text, a_p_unit text,
    a_P_Specification text, a_p_p_price numeric, a_p_s_price numeric, a_p_zt smallint, a_p_bz text,
    a_p_set smallint, a_u_name text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Product (P_ID, P_Name, P_Name_Code, P_TM, Product_Lb, p_unit, P_Specification,
                         p_p_price, P_S_Price, p_zt, p_bz, p_set, ZJ_Price)
    VALUES (a_P_ID, coalesce(a_P_Name, ''), coalesce(a_P_Name_Code, ''), coalesce(a_P_TM, ''),
            coalesce(a_Product_Lb, ''), coalesce(a_p_unit, ''), coalesce(a_P_Specification, ''),
            coalesce(a_p_p_price, 0), coalesce(a_p_s_price, 0), coalesce(a_p_zt, 0), coalesce(a_p_bz, ''),
            coalesce(a_p_set, 0), 0);
END;
$$;

-- The name lives on in old bills and commission lines as it was then.
CREATE OR REPLACE FUNCTION p_Update_Product(
    a_P_ID text, a_P_Name text, a_P_Name_Code text, a_P_TM text, a_Product_Lb text, a_p_unit text,
    a_P_Specification text, a_p_p_price numeric, a_p_s_price numeric, a_p_zt smallint, a_p_bz text,
    a_p_set smallint, a_Name_Modified integer)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE Product p
       SET P_Name = coalesce(a_P_Name, ''), P_Name_Code = coalesce(a_P_Name_Code, ''), P_TM = coalesce(a_P_TM, ''),
           Product_Lb = coalesce(a_Product_Lb, ''), p_unit = coalesce(a_p_unit, ''),
           P_Specification = coalesce(a_P_Specification, ''), p_p_price = coalesce(a_p_p_price, 0),
           P_S_Price = coalesce(a_p_s_price, 0), p_zt = coalesce(a_p_zt, 0), p_bz = coalesce(a_p_bz, ''),
           p_set = coalesce(a_p_set, 0)
     WHERE p.P_ID = a_P_ID;
END;
$$;

CREATE OR REPLACE FUNCTION p_Insert_Services(
    a_S_ID text, a_S_Name text, a_S_Name_Code text, a_Services_Lb text, a_S_ZT smallint, a_S_Price numeric,
    a_S_Time integer, a_S_BZ text, a_S_HF integer, a_S_Hlzq integer)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Services (S_ID, S_Name, S_Name_Code, Services_Lb, S_zt, S_Price, S_Time, S_bz, S_HF, S_Hlzq)
    VALUES (a_S_ID, coalesce(a_S_Name, ''), coalesce(a_S_Name_Code, ''), coalesce(a_Services_Lb, ''),
            coalesce(a_S_ZT, 0), coalesce(a_S_Price, 0), coalesce(a_S_Time, 0), coalesce(a_S_BZ, ''),
            coalesce(a_S_HF, 0), coalesce(a_S_Hlzq, 0));
END;
$$;

CREATE OR REPLACE FUNCTION p_Update_Services(
    a_S_ID text, a_S_Name text, a_S_Name_Code text, a_Services_Lb text, a_S_ZT smallint, a_S_Price numeric,
    a_S_Time integer, a_S_BZ text, a_S_HF integer, a_S_Hlzq integer, a_Name_Modified integer)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE Services s
       SET S_Name = coalesce(a_S_Name, ''), S_Name_Code = coalesce(a_S_Name_Code, ''),
           Services_Lb = coalesce(a_Services_Lb, ''), S_zt = coalesce(a_S_ZT, 0), S_Price = coalesce(a_S_Price, 0),
           S_Time = coalesce(a_S_Time, 0), S_bz = coalesce(a_S_BZ, ''), S_HF = coalesce(a_S_HF, 0),
           S_Hlzq = coalesce(a_S_Hlzq, 0)
     WHERE s.S_ID = a_S_ID;
END;
$$;

-- A new package adopts the operator's staged lines (those without a package yet).
CREATE OR REPLACE FUNCTION p_Insert_Package(
    a_Package_ID text, a_Package_Name text, a_Package_Name_Code text, a_Package_Value numeric,
    a_Package_Price numeric, a_Package_zt smallint, a_Package_mx text, a_Package_bz text, a_Package_QX integer,
    a_U_Name text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Package (Package_ID, Package_Name, Package_Name_Code, Package_Value, Package_Price, Package_zt,
                         Package_mx, Package_bz, Package_QX)
    VALUES (a_Package_ID, coalesce(a_Package_Name, ''), coalesce(a_Package_Name_Code, ''),
            coalesce(a_Package_Value, 0), coalesce(a_Package_Price, 0), coalesce(a_Package_zt, 0),
            coalesce(a_Package_mx, ''), coalesce(a_Package_bz, ''), coalesce(a_Package_QX, 0));
    UPDATE Package_mx m SET Package_id = a_Package_ID
     WHERE m.Package_id = '' AND m.U_Name = a_U_Name;
END;
$$;

-- An edited package settles the lines the operator added during the edit.
CREATE OR REPLACE FUNCTION p_Update_Package(
    a_Package_ID text, a_Package_Name text, a_Package_Name_Code text, a_Package_Value numeric,
    a_Package_Price numeric, a_Package_zt smallint, a_Package_mx text, a_Package_bz text, a_Package_QX integer,
    a_U_Name text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE Package k
       SET Package_Name = coalesce(a_Package_Name, ''), Package_Name_Code = coalesce(a_Package_Name_Code, ''),
           Package_Value = coalesce(a_Package_Value, 0), Package_Price = coalesce(a_Package_Price, 0),
           Package_zt = coalesce(a_Package_zt, 0), Package_mx = coalesce(a_Package_mx, ''),
           Package_bz = coalesce(a_Package_bz, ''), Package_QX = coalesce(a_Package_QX, 0)
     WHERE k.Package_ID = a_Package_ID;
    UPDATE Package_mx m SET ZT = 0
     WHERE m.Package_id = a_Package_ID AND m.ZT = 1 AND m.U_Name = a_U_Name;
END;
$$;

CREATE OR REPLACE FUNCTION p_Insert_Staff(
    a_Staff_ID text, a_Staff_Name text, a_Staff_Name_Code text, a_Staff_lb text, a_Staff_zt smallint,
    a_Staff_bz text, a_Chain_ID text, a_Chain_Name text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Staff (Staff_ID, Staff_Name, Staff_Name_Code, Staff_LB, Staff_zt, Staff_bz, Chain_ID, Chain_Name)
    VALUES (a_Staff_ID, coalesce(a_Staff_Name, ''), coalesce(a_Staff_Name_Code, ''), coalesce(a_Staff_lb, ''),
            coalesce(a_Staff_zt, 0), coalesce(a_Staff_bz, ''), coalesce(a_Chain_ID, ''), coalesce(a_Chain_Name, ''));
END;
$$;

-- A rename reaches every row that names the staff member by name alone: commission
-- lines (paid, pending and staged), advisers of bills, members and prospects.
CREATE OR REPLACE FUNCTION p_Update_Staff(
    a_Staff_ID text, a_Staff_Name text, a_Staff_Name_Code text, a_Staff_lb text, a_Staff_zt smallint,
    a_Staff_bz text, a_Chain_ID text, a_Chain_Name text, a_Name_Modified integer, a_Old_Name text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_new text := coalesce(a_Staff_Name, '');
BEGIN
    UPDATE Staff f
       SET Staff_Name = v_new, Staff_Name_Code = coalesce(a_Staff_Name_Code, ''), Staff_LB = coalesce(a_Staff_lb, ''),
           Staff_zt = coalesce(a_Staff_zt, 0), Staff_bz = coalesce(a_Staff_bz, ''),
           Chain_ID = coalesce(a_Chain_ID, ''), Chain_Name = coalesce(a_Chain_Name, '')
     WHERE f.Staff_ID = a_Staff_ID;
    IF coalesce(a_Name_Modified, 0) = 1 AND coalesce(a_Old_Name, '') <> '' AND a_Old_Name <> v_new THEN
        UPDATE StaffTC SET Staff_name = v_new WHERE Staff_name = a_Old_Name;
        UPDATE StaffTC_QK SET Staff_Name = v_new WHERE Staff_Name = a_Old_Name;
        UPDATE T_StaffTC SET Staff_name = v_new WHERE Staff_name = a_Old_Name;
        UPDATE Member_Account SET Staff_Name = v_new WHERE Staff_Name = a_Old_Name;
        UPDATE Member SET Member_Staff = v_new WHERE Member_Staff = a_Old_Name;
        UPDATE Member_Temp SET Staff_Name = v_new WHERE Staff_Name = a_Old_Name;
    END IF;
END;
$$;
