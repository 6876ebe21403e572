// The node's own socket, through which the sysop's tools list the running
// nodes and watch one: its screen as the console shows it, and its keyboard.
#pragma once
#include <cstddef>

// Listens on <folder>/<host>.<tag>.<pid>.sock (the folder made when
// missing), mode 0600, where the tag (8 hex digits of the machine, its boot,
// the pid namespace and the process's start) sets the node apart from any
// other of its host name and pid; keeps the status line in
// <host>.<tag>.<pid>.status beside it for the tools of other machines; both
// are removed again at exit. False, with the reason in `why`, when that
// cannot be done (the folder is a link or another user's): the node runs on
// without one.
bool NodeSocketOpen(const char* folder, char* why, size_t size);
// Hangs up on every tool and removes the socket and the status file.
void NodeSocketClose();
// The status line a query is answered with; the door fills it.
void SetNodeStatusSource(void (*fill)(char* text, size_t size));
// Told of every connection refused because it came from another user.
void SetNodeRefusalHandler(void (*refused)(unsigned uid, int pid));
// Sends the watchers what changed on the screen, at most 20 times a second
// (a later call sends the rest); called whenever the console is brought up
// to date.
void NodeScreenFlush();
