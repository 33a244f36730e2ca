/*
 * Logs the launch, then reports it to the rating prompt.
 */
#include "GameRatingPrompt.h"
#include "RatingPrompt.h"
#include <lang/Debug.h>

void GameRatingPrompt::appStarted()
{
	lang::Debug::printf("Telling the rating prompt of the launch\n");
	RatingPrompt::appLaunched();
}
