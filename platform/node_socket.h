// The node's own socket, through which the sysop's tools list the running
// nodes and watch one: its screen as the console shows it, and its keyboard.
#pragma once
#include <cstddef>

// Listens on <folder>/<pid>.sock (the folder made when missing), mode 0600,
// and removes it again at exit. False when that cannot be done: the node
// runs on without one.
bool NodeSocketOpen(const char* folder);
// Hangs up on every tool and removes the socket.
void NodeSocketClose();
// The status line a query is answered with; the door fills it.
void SetNodeStatusSource(void (*fill)(char* text, size_t size));
// Told of every connection refused because it came from another user.
void SetNodeRefusalHandler(void (*refused)(unsigned uid, int pid));
// Sends the watchers what changed on the screen, at most 20 times a second
// (a later call sends the rest); called whenever the console is brought up
// to date.
void NodeScreenFlush();
