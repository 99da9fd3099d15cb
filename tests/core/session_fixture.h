#pragma once

#include "core/legacy_form.h"
#include "core/recovery.h"
#include "core/session.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A database in a temporary folder, and sessions opened on it with every question answered.
inline constexpr const char* kPassword = "пароль-1";

inline tkarts OneSection(const char* name)
{
    tkarts karts;
    AddSection(karts, 0);
    karts[0].name = name;
    return karts;
}

// Records the order in which the session asks its questions, and answers them.
struct ScriptedQuestions
{
    std::vector<std::string> asked;
    bool createMissing = true;
    bool restore = true;
    std::string password = kPassword;
    LegacyFileChoice legacyChoice = LegacyFileChoice::KeepProtected;

    OpenQuestions For(Session& session)
    {
        OpenQuestions questions;
        questions.createMissing = [this] {
            asked.push_back("create missing");
            return createMissing;
        };
        questions.lockRefused = [this] { asked.push_back("lock refused"); };
        questions.password = [this, &session] {
            asked.push_back("password");
            switch (session.TryPassword(password))
            {
            case OpenResult::Accepted:
                return true;
            case OpenResult::NewDatabase:
                session.StartNewDatabase(password, DatabaseForm::Legacy);
                return true;
            default:
                return false;
            }
        };
        questions.legacyWhereProtected = [this] {
            asked.push_back("legacy where protected");
            return legacyChoice;
        };
        questions.restoreRecovered = [this](std::time_t, std::size_t sections) {
            asked.push_back("restore " + std::to_string(sections) + " sections");
            return restore;
        };
        return questions;
    }
};

class SessionTest : public ::testing::Test
{
protected:
    TempDir dir;
    const DatabasePath db = dir.Database();

    void WriteDatabase(const tkarts& karts) { SaveDatabase(karts, db, DeriveCipherKey(kPassword)); }

    // Opens `session` on the database with the right password and every question answered Yes.
    void OpenWithPassword(Session& session, Access access = Access::ReadWrite)
    {
        session.SetDatabase(db);
        ScriptedQuestions script;
        ASSERT_EQ(session.Open(access, script.For(session)), OpenOutcome::Opened);
    }

    // Leaves a recovery file newer than the database, as a session that died would.
    void LeaveRecoveryFile(const tkarts& karts)
    {
        WriteRecoveryFile(karts, db, DeriveCipherKey(kPassword));
        SetFileMtime(RecoveryFilePath(db), FileMtime(db.dbPath) + 10);
    }
};
