#pragma once

#include "call_journal.h"
#include "control_file.h"
#include "core_log.h"
#include "export_scripts.h"
#include "simulated_core.h"
#include "string_ledger.h"

// The one instance of everything the stand-in keeps for the life of the process.
struct StubRuntime
{
    StringLedger ledger;
    CallJournal journal;
    ExportScripts scripts;
    SimulatedCore core;
    ControlFile controlFile;
    CoreLog log;

    static StubRuntime &instance();
};
