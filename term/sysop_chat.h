// The sysop's chat with the caller (F10) and the shell (F5).
#pragma once
#include <cstdint>

void SysopChat();
void ShellToDos();
void ChatChar(uint8_t c, uint8_t colour, char* word);
