#ifndef GAMERATINGPROMPT_H
#define GAMERATINGPROMPT_H

/** The game's side of the rating prompt. */
class GameRatingPrompt
{
public:
	/** Tells the rating prompt that the game was launched; the application calls it once at start-up. */
	static void appStarted();
};

#endif
