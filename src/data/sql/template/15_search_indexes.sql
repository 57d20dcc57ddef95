-- "Contains" searches (ILIKE '%…%') on the large lists use a trigram index, so they do
-- not scan the whole table.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IF NOT EXISTS product_search ON Product USING gin
    (P_ID gin_trgm_ops, P_Name gin_trgm_ops, P_Name_Code gin_trgm_ops);
CREATE INDEX IF NOT EXISTS member_search ON Member USING gin
    (Member_ID gin_trgm_ops, Member_Name gin_trgm_ops, Member_Name_Code gin_trgm_ops, Member_Tel gin_trgm_ops,
     Member_bz gin_trgm_ops, Member_U_ID gin_trgm_ops, Member_Skin gin_trgm_ops);
