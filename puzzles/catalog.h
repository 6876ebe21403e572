#pragma once

void ShowCatalog();
