// gb53setup's command groups; each takes the arguments after its own name and
// returns the exit status (0 done, 1 refused with a message on stderr).
#pragma once

int SetupConfig(int argc, char** argv);   // config create|show|set
int SetupSlot(int argc, char** argv);     // slot show|set|unlock|seed
int SetupPlayers(int argc, char** argv);  // players list|check|repair
int CheckPlayers();                       // players check
int RepairPlayers();                      // players repair
// Whether the working directory holds a door configuration (a record made
// by 'config create'); when not, and not told it is the door's folder,
// says so for `command` and gives false.
bool InDoorFolder(const char* command);
// Set by --door-folder: the sysop says this folder is the door's.
extern bool toldDoorFolder;
int SetupDictionary(int argc, char** argv);  // dictionary build
int SetupNodes(int argc, char** argv);       // nodes
int SetupWatch(int argc, char** argv);       // watch <pid|node>
int SetupLeague(int argc, char** argv);      // league join|export|merge|import|show|check|status
int SetupWeb(int argc, char** argv);         // web <file>
