// The analysis file "Quorvane.txt" and the answer to the save question.
#pragma once

extern bool saveAnswer;
