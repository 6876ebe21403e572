#pragma once

void WriteBulletins();
void ClosingScreen();
