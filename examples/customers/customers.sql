-- The sample's data: one row per customer. Build the database with
-- sqlite3 customers.db < customers.sql
CREATE TABLE customers (
  name TEXT NOT NULL,
  city TEXT NOT NULL,
  balance REAL NOT NULL,
  since TEXT NOT NULL
);
INSERT INTO customers VALUES ('Ada Keller', 'Berlin', 855.25, '2021-11-02');
INSERT INTO customers VALUES ('Bruno Conti', 'Lisbon', 746.25, '2016-06-19');
INSERT INTO customers VALUES ('Chiara Brandt', 'Oslo', 822.25, '2018-01-03');
INSERT INTO customers VALUES ('Dmitri Nunes', 'Valencia', 399.75, '2018-02-18');
INSERT INTO customers VALUES ('Elena Nunes', 'Berlin', 90.75, '2024-02-08');
INSERT INTO customers VALUES ('Farid Silva', 'Lisbon', 855.00, '2024-10-13');
INSERT INTO customers VALUES ('Greta Brandt', 'Oslo', 879.50, '2015-09-28');
INSERT INTO customers VALUES ('Hugo Eriksen', 'Valencia', 289.00, '2017-09-04');
INSERT INTO customers VALUES ('Ines Silva', 'Berlin', 305.25, '2017-02-19');
INSERT INTO customers VALUES ('Jonas Silva', 'Lisbon', 589.50, '2020-02-18');
INSERT INTO customers VALUES ('Karin Conti', 'Oslo', 525.25, '2024-04-16');
INSERT INTO customers VALUES ('Luca Rossi', 'Valencia', 407.75, '2020-08-19');
INSERT INTO customers VALUES ('Maja Olsen', 'Berlin', 351.00, '2018-03-23');
INSERT INTO customers VALUES ('Nils Hansen', 'Lisbon', 110.50, '2019-09-16');
INSERT INTO customers VALUES ('Olga Keller', 'Oslo', 667.25, '2019-10-03');
INSERT INTO customers VALUES ('Pablo Dahl', 'Valencia', 480.25, '2017-06-05');
INSERT INTO customers VALUES ('Rita Pereira', 'Berlin', 402.75, '2016-09-19');
INSERT INTO customers VALUES ('Sven Keller', 'Lisbon', 332.50, '2020-10-16');
INSERT INTO customers VALUES ('Tomas Silva', 'Oslo', 725.25, '2016-02-09');
INSERT INTO customers VALUES ('Ulla Pereira', 'Valencia', 639.50, '2016-01-24');
INSERT INTO customers VALUES ('Vera Jensen', 'Berlin', 596.50, '2022-05-23');
INSERT INTO customers VALUES ('Wim Moreau', 'Lisbon', 802.75, '2020-01-15');
INSERT INTO customers VALUES ('Xenia Lund', 'Oslo', 184.50, '2016-08-02');
INSERT INTO customers VALUES ('Yusuf Gomez', 'Valencia', 700.75, '2017-12-08');
INSERT INTO customers VALUES ('Zoe Moreau', 'Berlin', 376.25, '2022-02-06');
INSERT INTO customers VALUES ('Anton Olsen', 'Lisbon', 385.50, '2019-03-27');
INSERT INTO customers VALUES ('Berit Nunes', 'Oslo', 783.00, '2019-12-14');
INSERT INTO customers VALUES ('Carlos Lund', 'Valencia', 627.25, '2021-04-05');
INSERT INTO customers VALUES ('Dana Conti', 'Berlin', 191.50, '2018-11-08');
INSERT INTO customers VALUES ('Emil Archer', 'Lisbon', 457.00, '2024-03-09');
INSERT INTO customers VALUES ('Frida Jensen', 'Oslo', 43.50, '2021-09-12');
INSERT INTO customers VALUES ('Gustav Tanaka', 'Valencia', 527.00, '2017-12-28');
INSERT INTO customers VALUES ('Helga Quist', 'Berlin', 857.25, '2015-08-28');
INSERT INTO customers VALUES ('Ivan Rossi', 'Lisbon', 377.50, '2021-07-04');
INSERT INTO customers VALUES ('Jana Pereira', 'Oslo', 585.50, '2015-04-03');
INSERT INTO customers VALUES ('Kai Gomez', 'Valencia', 419.00, '2016-06-20');
INSERT INTO customers VALUES ('Lea Brandt', 'Berlin', 128.00, '2024-03-18');
INSERT INTO customers VALUES ('Milo Dahl', 'Lisbon', 856.00, '2024-01-03');
INSERT INTO customers VALUES ('Nora Gomez', 'Oslo', 568.00, '2017-11-09');
INSERT INTO customers VALUES ('Oskar Lund', 'Valencia', 558.00, '2022-02-04');
