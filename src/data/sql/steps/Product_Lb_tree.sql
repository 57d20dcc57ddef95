-- Step 3 for products: the flat category list becomes a tree under the root row
-- "所有产品", and every product points at its category's tree code. Runs as one unit.
ALTER TABLE Product_Lb
    ADD COLUMN Father_Num varchar(50),
    ADD COLUMN Child_Num varchar(50),
    ADD COLUMN NoteName varchar(50),
    ADD COLUMN Folder smallint,
    ADD COLUMN FileType integer;

INSERT INTO Product_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Product_Lb)
VALUES ('0', '00000001', '所有产品', 0, 0, '0');

-- The old rows (no parent yet) hang under the root; the old column held the name.
UPDATE Product_Lb
   SET Father_Num = '00000001', Child_Num = id::text, Folder = 0, FileType = 0,
       NoteName = Product_Lb.Product_Lb
 WHERE Father_Num IS NULL;

UPDATE Product p
   SET Product_Lb = l.Child_Num
  FROM Product_Lb l
 WHERE l.Father_Num = '00000001' AND p.Product_Lb = l.Product_Lb;

-- Rows added later without them get the empty text, as every text column of the base tables.
ALTER TABLE Product_Lb
    ALTER COLUMN Father_Num SET DEFAULT '',
    ALTER COLUMN Child_Num SET DEFAULT '',
    ALTER COLUMN NoteName SET DEFAULT '';
