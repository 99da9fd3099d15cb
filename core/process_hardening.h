#pragma once

// Keeps passwords and deciphered text out of core files and away from other processes of the same
// user: no core dumps, and the process is not dumpable or traceable. Call it first thing in main.
// Best effort: a system that refuses either step leaves the process running as before.
void HardenProcess();
