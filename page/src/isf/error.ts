// The one error type of the ISF loader: every refusal of a user's file is an ISFError with a
// message meant for that user and, where the place is known, the line in their own file.

export type ISFStage = 'fragment' | 'vertex';

export class ISFError extends Error {
  /**
   * @param line 1-based line in the user's file (the .fs, or the .vs when `stage` is 'vertex')
   * @param stage which of the user's two files the line is in; absent for the .fs header
   */
  constructor(
    message: string,
    readonly line?: number,
    readonly stage?: ISFStage,
  ) {
    super(message);
    this.name = 'ISFError';
  }
}
