-- Step 3 for services: the flat category list becomes a tree under the root row
-- "所有服务", and every service points at its category's tree code. Runs as one unit.
ALTER TABLE Services_Lb
    ADD COLUMN Father_Num varchar(50),
    ADD COLUMN Child_Num varchar(50),
    ADD COLUMN NoteName varchar(50),
    ADD COLUMN Folder smallint,
    ADD COLUMN FileType integer;

INSERT INTO Services_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Services_Lb)
VALUES ('0', '00000001', '所有服务', 0, 0, '0');

-- The old rows (no parent yet) hang under the root; the old column held the name.
UPDATE Services_Lb
   SET Father_Num = '00000001', Child_Num = id::text, Folder = 0, FileType = 0,
       NoteName = Services_Lb.Services_Lb
 WHERE Father_Num IS NULL;

UPDATE Services s
   SET Services_Lb = l.Child_Num
  FROM Services_Lb l
 WHERE l.Father_Num = '00000001' AND s.Services_Lb = l.Services_Lb;

-- Rows added later without them get the empty text, as every text column of the base tables.
ALTER TABLE Services_Lb
    ALTER COLUMN Father_Num SET DEFAULT '',
    ALTER COLUMN Child_Num SET DEFAULT '',
    ALTER COLUMN NoteName SET DEFAULT '';
