#pragma once

void DrawMainMenu();
void PromptChoice();
