-- Remote roster tables of the synod database, as the roster synchroniser uses them.
-- The host's ids are text keys compared exactly (binary collation without padding: a trailing blank counts).
CREATE TABLE assembly (
  id_people_auto    INT NOT NULL AUTO_INCREMENT,
  id_people         VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NULL,
  id_church         VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NULL,
  envlpe_salutation VARCHAR(80) NULL,
  addr_ln1          VARCHAR(60) NULL,
  addr_ln2          VARCHAR(60) NULL,
  city              VARCHAR(40) NULL,
  state             VARCHAR(20) NULL,
  zip_code          VARCHAR(10) NULL,
  phone             VARCHAR(20) NULL,
  affiliation       VARCHAR(40) NULL,
  special_needs     VARCHAR(80) NULL,
  conference        VARCHAR(40) NULL,
  voting_member     VARCHAR(30) NULL,
  amount_owed       DECIMAL(10,2) NULL,
  amount_paid       DECIMAL(10,2) NULL,
  email_addr        VARCHAR(80) NULL,
  first_name_member VARCHAR(30) NULL,
  last_name_member  VARCHAR(40) NULL,
  middle_name       VARCHAR(30) NULL,
  titled            VARCHAR(20) NULL,
  gender            VARCHAR(10) NULL,
  internet_modified TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (id_people_auto),
  KEY assembly_people (id_people),
  KEY assembly_modified (internet_modified)
) ENGINE=InnoDB DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE churches (
  id_church         VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL,
  id_synod          VARCHAR(20) NULL,
  church_name       VARCHAR(60) NULL,
  addr_ln1          VARCHAR(60) NULL,
  addr_ln2          VARCHAR(60) NULL,
  city              VARCHAR(40) NULL,
  state             VARCHAR(20) NULL,
  zip_code          VARCHAR(10) NULL,
  phone             VARCHAR(20) NULL,
  delegates         INT NULL,
  email             VARCHAR(80) NULL,
  synod_number      INT NULL,
  roru_nbr          VARCHAR(20) NULL,
  internet_modified TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (id_church),
  KEY churches_modified (internet_modified)
) ENGINE=InnoDB DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
