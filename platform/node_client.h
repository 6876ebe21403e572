// The sysop's side of a node's socket: connecting, asking for the status
// line, and keeping a copy of the node's screen in the local video array.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/node_protocol.h"

// The folder every node's socket is in, under the door's working directory.
constexpr char kNodeFolder[] = "nodes";

// This machine's name as the node sockets carry it: its first label, with
// letters, digits, '-' and '_' only. A node's socket is
// <kNodeFolder>/<host>.<tag>.<pid>.sock, its status file
// <host>.<tag>.<pid>.status (the tag: see NodeSocketOpen).
void NodeHostName(char* name, size_t size);
// Whether the process at the other end of a connected socket is this user
// or root.
bool NodePeerAllowed(int fd);
// A connected, blocking socket, or -1 with errno set (ECONNREFUSED: nobody
// listens there, the socket a stopped node left behind; EPERM: what listens
// there is another user's; ETIMEDOUT: the node takes no connection now).
int NodeConnect(const char* path);
// The node's status line; false with errno set when it gave none in time.
bool NodeQuery(const char* path, char* text, size_t size);
// One frame to the node; false when it is gone.
bool NodeSend(int fd, uint8_t type, const void* payload, size_t length);

// The node's frames as they arrive, applied to the local video array.
struct NodeScreenReader {
    uint8_t in[4096];
    size_t used;
};
// Reads what is waiting and applies every whole frame; false when the node
// hung up or sent what cannot be a frame.
bool NodeReadScreen(int fd, NodeScreenReader* reader);
