#pragma once
// One record's values, and for each record kind which Qel.ini key fills a value and which column
// of the remote table it is written to.
#include <QString>

// One record's values as text; the assembly member and the church share one set, and every
// reader overwrites only the values its source supplies.
struct TRecordValues {
    QString id_people, id_people_auto, id_church, id_synod, church_name, envlpe_salutation;
    QString addr_ln1, addr_ln2, city, state, zip_code, phone, affiliation, special_needs;
    QString conference, voting_member, amount_owed, amount_paid, email_addr;
    QString first_name_member, last_name_member, middle_name, titled, gender;
    QString delegates, roru_nbr, synod_number;
};

// A record value of one kind: the settings key that fills it (nullptr: none does), the column it
// is written to (nullptr: never written), and whether the edit path sets it (false: only the
// INSERT statement writes it).
struct RecordColumn {
    const char* key;
    const char* column;
    QString TRecordValues::*field;
    bool editPath = true;
};

// Assembly members, in the order the columns are written; the first is the INSERT statement's
// key clause. id_people_auto only looks the member up.
inline constexpr RecordColumn AssemblyColumns[] = {
    {"id_people", "id_people", &TRecordValues::id_people},
    {"id_church", "id_church", &TRecordValues::id_church},
    {"envlpe_salutation", "envlpe_salutation", &TRecordValues::envlpe_salutation},
    {"addr_ln1", "addr_ln1", &TRecordValues::addr_ln1},
    {"addr_ln2", "addr_ln2", &TRecordValues::addr_ln2},
    {"city", "city", &TRecordValues::city},
    {"state", "state", &TRecordValues::state},
    {"zip_code", "zip_code", &TRecordValues::zip_code},
    {"phone", "phone", &TRecordValues::phone},
    {"affiliation", "affiliation", &TRecordValues::affiliation},
    {"special_needs", "special_needs", &TRecordValues::special_needs},
    {"conference", "conference", &TRecordValues::conference},
    {"voting_member", "voting_member", &TRecordValues::voting_member},
    {"amount_owed", "amount_owed", &TRecordValues::amount_owed},
    {"amount_paid", "amount_paid", &TRecordValues::amount_paid},
    {"email_addr", "email_addr", &TRecordValues::email_addr},
    {"first_name_member", "first_name_member", &TRecordValues::first_name_member},
    {"last_name_member", "last_name_member", &TRecordValues::last_name_member},
    {"middle_name", "middle_name", &TRecordValues::middle_name},
    {"titled", "titled", &TRecordValues::titled},
    {"gender", "gender", &TRecordValues::gender},
    {"id_people_auto", nullptr, &TRecordValues::id_people_auto},
};

// Churches, likewise; the key name_field fills church_name and email_addr the column email, and
// synod_number, which only the batch file supplies, is written by the INSERT statement alone.
inline constexpr RecordColumn ChurchColumns[] = {
    {"id_church", "id_church", &TRecordValues::id_church},
    {"id_synod", "id_synod", &TRecordValues::id_synod},
    {"name_field", "church_name", &TRecordValues::church_name},
    {"addr_ln1", "addr_ln1", &TRecordValues::addr_ln1},
    {"addr_ln2", "addr_ln2", &TRecordValues::addr_ln2},
    {"city", "city", &TRecordValues::city},
    {"state", "state", &TRecordValues::state},
    {"zip_code", "zip_code", &TRecordValues::zip_code},
    {"phone", "phone", &TRecordValues::phone},
    {"delegates", "delegates", &TRecordValues::delegates},
    {"email_addr", "email", &TRecordValues::email_addr},
    {nullptr, "synod_number", &TRecordValues::synod_number, false},
    {"roru_nbr", "roru_nbr", &TRecordValues::roru_nbr},
};
