// The cards played echoed at the console's cursor, as the line walk shows them.
#pragma once

#include "cards/deal_context.h"

class ConsoleEcho final : public PlayEcho {
 public:
  void Write(char c) override;
  void EraseLast() override;
};
